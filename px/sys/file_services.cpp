// Existence and size queries, copy, move and delete, and the directory scan
// into the file list, through the DOS search with the default transfer area.
#include <algorithm>
#include <cstring>

#include "platform/dos.h"
#include "px/sys/dos_path.h"
#include "px/sys/files.h"

namespace px {

namespace {

constexpr uint8_t kNormalFiles = pc::attr::Archive;
// Offsets in the DOS transfer area after a successful search: the file size as four bytes, then
// the name, ended by a zero byte.
constexpr uint16_t kDtaSize = 0x1A;
constexpr uint16_t kDtaName = 0x1E;
constexpr uint16_t kNameBytes = 12;
// One length byte followed by the 12 name bytes, enough for an 8.3 name with its dot.
constexpr uint16_t kEntryBytes = 13;
constexpr uint16_t kInvalidFunction = 1;

struct FileListRegistration {
    uint8_t* fileList = nullptr;
    uint16_t* fileCount = nullptr;
    uint16_t limit = 0;
};
// The list and its counter belong to the caller; only their addresses are kept, so both must
// outlive every scan.
FileListRegistration Registered;

pc::FileOperation MachineOperation(FileOperation operation) {
    switch (operation) {
    case FileOperation::Copy: return pc::FileOperation::Copy;
    case FileOperation::Move: return pc::FileOperation::Move;
    case FileOperation::Delete: break;
    }
    return pc::FileOperation::Delete;
}

}  // namespace

// This starts a new DOS search and so replaces the transfer area; do not call it between a find
// and the DosFindNext that continues it.
bool FileExists(const PathText& path) { return pc::DosFindFirst(DosPath(path), kNormalFiles) == 0; }

uint32_t FileSizeOf(const PathText& path) {
    // A missing file gives 0, the same as an empty one.
    if (pc::DosFindFirst(DosPath(path), kNormalFiles) != 0) return 0;
    const uint8_t* dta = pc::DosTransferArea();
    uint32_t size = 0;
    // The size is stored low byte first, so the loop starts at the highest: bytes 00 10 00 00
    // build 0, 0, 10h, 1000h, which is 4096.
    for (int i = 3; i >= 0; --i) size = (size << 8) | dta[kDtaSize + i];
    return size;
}

uint16_t CopyFile(const PathText& source, const PathText& target) {
    return pc::DosCopyFile(DosPath(source), DosPath(target));
}

uint16_t MoveFile(const PathText& source, const PathText& target) {
    const uint16_t moved = pc::DosMoveFile(DosPath(source), DosPath(target));
    // Only "invalid function" leads to copy and delete; success and other errors return as they
    // are. If the final delete fails, its code is returned and the file exists in both places.
    if (moved != kInvalidFunction) return moved;
    const uint16_t copied = CopyFile(source, target);
    if (copied != 0) return copied;
    return DeleteFile(source);
}

uint16_t DeleteFile(const PathText& path) { return pc::DosDelete(DosPath(path)); }

void ReportFileOperation(FileOperation operation, std::string_view source, std::string_view targetDirectory,
                         uint16_t result) {
    // The reason is asked for only after a failure. When the machine has none, the code stands in,
    // as in "DOS error 5".
    const std::string reason = result == 0 ? std::string() : pc::DosFailureReason();
    pc::DosReportOperation(MachineOperation(operation), source, targetDirectory,
                           result != 0 && reason.empty() ? "DOS error " + std::to_string(result) : reason);
}

void ReportRefusedOperation(FileOperation operation, std::string_view source, std::string_view targetDirectory,
                            std::string_view reason) {
    pc::DosReportOperation(MachineOperation(operation), source, targetDirectory, reason);
}

PathText ScratchDirectory() { return PathText(pc::DosScratchDirectory()); }

void RegisterFileList(uint8_t* fileList, uint16_t* fileCount, uint16_t limit) {
    Registered = {fileList, fileCount, limit};
}

void ScanDirectory(const PathText& mask) {
    if (Registered.fileList == nullptr || Registered.fileCount == nullptr) return;
    // Appends after the entries already counted, so scans with several masks add up; starting
    // afresh requires the caller to zero the count.
    uint16_t n = *Registered.fileCount;
    if (n >= Registered.limit) return;
    uint16_t status = pc::DosFindFirst(DosPath(mask), kNormalFiles);
    while (status == 0) {
        const char* name = reinterpret_cast<const char*>(pc::DosTransferArea() + kDtaName);
        std::size_t length = strnlen(name, kNameBytes);
        // Entries lie back to back: entry 2 starts at byte 26. Clearing the name field first
        // removes the rest of a longer earlier name.
        uint8_t* entry = Registered.fileList + static_cast<uint32_t>(n) * kEntryBytes;
        entry[0] = static_cast<uint8_t>(length);
        std::memset(entry + 1, 0, kNameBytes);
        std::memcpy(entry + 1, name, length);
        ++n;
        // Stops before writing past the list's limit; further matches are left out.
        if (n >= Registered.limit) break;
        status = pc::DosFindNext();
    }
    *Registered.fileCount = n;
}

}  // namespace px
