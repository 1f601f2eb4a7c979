// The block reader: one input file at a time, read into the caller's buffer
// with a kept tail, the count and the DOS error in the caller's variables.
#include <cstring>

#include "platform/dos.h"
#include "px/sys/dos_path.h"
#include "px/sys/files.h"

namespace px {

// Reads one input file block by block into a buffer the caller owns. OpenInput stores the buffer
// and the result pointers in the single Input record and the later calls work on that record, so
// the caller's buffer and variables must outlive them. Reading or seeking after a failed open
// reports error 6.
std::array<uint8_t, kReadBufferSize> ReadBuffer{};

namespace {

constexpr uint16_t kInvalidHandle = 6;

struct InputRecord {
    uint16_t handle = 0;
    bool open = false;
    uint8_t* buffer = nullptr;
    uint16_t size = 0;
    uint16_t* count = nullptr;
    uint16_t* error = nullptr;
};
InputRecord Input;

void SetError(uint16_t code) {
    if (Input.error != nullptr) *Input.error = code;
}

}  // namespace

void OpenInput(const PathText& path, uint8_t* buffer, uint16_t size, uint16_t* count,
               uint16_t* error) {
    // A handle still open would be lost when Input is overwritten below.
    CloseInput();
    Input = {0, false, buffer, size, count, error};
    pc::DosResult result = pc::DosOpen(DosPath(path), 0);
    Input.open = result.ok();
    Input.handle = static_cast<uint16_t>(result.value);
    SetError(result.error);
}

void ReadBlock(uint16_t keep) {
    if (Input.buffer == nullptr) return;
    if (keep >= Input.size) keep = 0;
    // The tail comes from the buffer's end: with size 2048 and keep 128, bytes 1920 to 2047 move
    // to the front and up to 1920 new ones follow.
    if (keep > 0) std::memmove(Input.buffer, Input.buffer + (Input.size - keep), keep);
    uint16_t read = 0;
    if (!Input.open) {
        SetError(kInvalidHandle);
    } else {
        pc::DosResult result =
            pc::DosRead(Input.handle, Input.buffer + keep, static_cast<uint16_t>(Input.size - keep));
        read = result.ok() ? static_cast<uint16_t>(result.value) : 0;
        SetError(result.error);
    }
    // The kept bytes count too, so at the end of the file this equals keep.
    if (Input.count != nullptr) *Input.count = static_cast<uint16_t>(keep + read);
}

void SeekInput(int32_t offset, uint8_t mode) {
    if (!Input.open) {
        SetError(kInvalidHandle);
        return;
    }
    pc::DosResult result = pc::DosSeek(Input.handle, offset, mode == 1 ? 0 : 2);
    SetError(result.error);
}

void CloseInput() {
    if (!Input.open) return;
    pc::DosClose(Input.handle);
    Input.open = false;
}

}  // namespace px
