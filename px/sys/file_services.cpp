// Existence and size queries, copy and delete, and the directory scan into
// the file list, through the DOS search with the default transfer area.
#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "px/sys/dos_path.h"
#include "px/sys/files.h"

namespace px {

namespace {

constexpr uint8_t kNormalFiles = pc::attr::Archive;
constexpr uint16_t kDtaSize = 0x1A;
constexpr uint16_t kDtaName = 0x1E;
constexpr uint16_t kNameBytes = 12;
constexpr uint16_t kEntryBytes = 13;
constexpr uint16_t kCopyChunk = 2048;
// Returned for a write that stored less than it was given.
constexpr uint16_t kDiskFull = 39;

struct FileListRegistration {
    uint8_t* fileList = nullptr;
    uint16_t* fileCount = nullptr;
    uint16_t limit = 0;
    uint8_t* copyBuffer = nullptr;
};
FileListRegistration Registered;

uint8_t* CopyBuffer() {
    return Registered.copyBuffer != nullptr ? Registered.copyBuffer : ReadBuffer.data();
}

// The copy failed after the target was created: nothing of it may stay.
// A read-only target cannot be deleted, so its attributes go first.
uint16_t AbandonCopy(uint16_t source, uint16_t target, const std::string& targetPath,
                     uint16_t code) {
    pc::DosClose(source);
    pc::DosClose(target);
    pc::DosSetAttributes(targetPath, 0);
    pc::DosDelete(targetPath);
    return code;
}

}  // namespace

bool FileExists(const PathText& path) { return pc::DosFindFirst(DosPath(path), kNormalFiles) == 0; }

uint32_t FileSizeOf(const PathText& path) {
    if (pc::DosFindFirst(DosPath(path), kNormalFiles) != 0) return 0;
    const uint8_t* dta = pc::DosTransferArea();
    uint32_t size = 0;
    for (int i = 3; i >= 0; --i) size = (size << 8) | dta[kDtaSize + i];
    return size;
}

uint16_t CopyFile(const PathText& source, const PathText& target) {
    std::string sourcePath = DosPath(source);
    std::string targetPath = DosPath(target);
    pc::DosResult attributes = pc::DosGetAttributes(sourcePath);
    uint8_t keep = attributes.ok() ? static_cast<uint8_t>(attributes.value & 0x27) : 0;

    pc::DosResult in = pc::DosOpen(sourcePath, 0);
    if (!in.ok()) return in.error;
    uint16_t inHandle = static_cast<uint16_t>(in.value);
    // The copy keeps the source's host name where the target's storage can
    // hold it; targetPath becomes the DOS path of the file made.
    std::string madePath;
    pc::DosResult out = pc::DosCreateNewLike(sourcePath, targetPath, keep, madePath);
    if (out.ok()) targetPath = madePath;
    if (!out.ok()) {
        pc::DosClose(inHandle);
        return out.error;
    }
    uint16_t outHandle = static_cast<uint16_t>(out.value);

    uint8_t* buffer = CopyBuffer();
    for (;;) {
        pc::DosResult read = pc::DosRead(inHandle, buffer, kCopyChunk);
        if (!read.ok()) return AbandonCopy(inHandle, outHandle, targetPath, read.error);
        if (read.value == 0) break;
        pc::DosResult written = pc::DosWrite(outHandle, buffer, static_cast<uint16_t>(read.value));
        if (!written.ok()) return AbandonCopy(inHandle, outHandle, targetPath, written.error);
        if (written.value < read.value) return AbandonCopy(inHandle, outHandle, targetPath, kDiskFull);
    }
    pc::DosClose(inHandle);
    pc::DosClose(outHandle);
    return 0;
}

void DeleteFile(const PathText& path) { pc::DosDelete(DosPath(path)); }

PathText ScratchDirectory() { return PathText(pc::DosScratchDirectory()); }

void RegisterFileList(uint8_t* fileList, uint16_t* fileCount, uint16_t limit,
                      uint8_t* copyBuffer) {
    Registered = {fileList, fileCount, limit, copyBuffer};
}

void ScanDirectory(const PathText& mask) {
    if (Registered.fileList == nullptr || Registered.fileCount == nullptr) return;
    uint16_t n = *Registered.fileCount;
    if (n >= Registered.limit) return;
    uint16_t status = pc::DosFindFirst(DosPath(mask), kNormalFiles);
    while (status == 0) {
        const char* name = reinterpret_cast<const char*>(pc::DosTransferArea() + kDtaName);
        std::size_t length = strnlen(name, kNameBytes);
        uint8_t* entry = Registered.fileList + static_cast<uint32_t>(n) * kEntryBytes;
        entry[0] = static_cast<uint8_t>(length);
        std::memset(entry + 1, 0, kNameBytes);
        std::memcpy(entry + 1, name, length);
        ++n;
        if (n >= Registered.limit) break;
        status = pc::DosFindNext();
    }
    *Registered.fileCount = n;
}

}  // namespace px
