// DOS memory blocks (int 21h, 48h and 49h) and the current directory.
#include <string>

#include "platform/dos.h"
#include "px/sys/service_addresses.h"
#include "px/sys/services.h"

namespace px {

namespace {

// Hands out DOS memory by segment and reports the current directory. Sizes come in kilobytes but
// DOS counts 16-byte paragraphs, 64 to the kilobyte. Allocating or freeing leaves the error code
// in the registered byte, if there is one.
constexpr uint16_t kParagraphsPerKb = 64;

void SetMemoryError(uint16_t code) {
    if (uint8_t* error = ServiceAddresses().memoryError) *error = static_cast<uint8_t>(code);
}

}  // namespace

void AllocBlock(uint16_t kilobytes, uint16_t& segment) {
    pc::DosResult result = pc::DosAllocate(static_cast<uint16_t>(kilobytes * kParagraphsPerKb));
    // A failed allocation yields segment 0.
    segment = result.ok() ? static_cast<uint16_t>(result.value) : 0;
    SetMemoryError(result.error);
}

void FreeBlock(uint16_t segment) { SetMemoryError(pc::DosFree(segment)); }

uint8_t* BlockPointer(uint16_t segment) { return pc::DosSegmentPointer(segment); }

void GetCurrentDir(Text<80>& directory) {
    std::string path;
    pc::DosCurrentDirectory(0, path);
    directory.Clear();
    // Drive 0 is A, so 2 gives C.
    directory.Append(static_cast<char>('A' + pc::DosCurrentDrive()));
    directory.Append(":\\");
    directory.Append(std::string_view(path).substr(0, 63));
}

}  // namespace px
