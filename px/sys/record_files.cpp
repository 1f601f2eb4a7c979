// The runtime's record-file layer: every operation is checked, and an I/O
// error ends the program at once with the runtime's message and code.
#include <string>

#include "platform/dos.h"
#include "px/sys/dos_path.h"
#include "px/sys/files.h"
#include "px/sys/services.h"

namespace px {

namespace {

// Keeps a DOS handle, a record size and an open flag together in a RecordFile, so that callers
// deal in whole records. RecordRewrite, RecordCreateNew or RecordReset comes first: each closes
// what the RecordFile still holds and fills it through Opened. Seeks, reads and writes then test
// the flag and work out their bytes from the stored size.
constexpr uint16_t kAccessDenied = 5;
constexpr uint16_t kFileExists = 80;
constexpr uint16_t kDiskReadError = 100;
constexpr uint16_t kDiskWriteError = 101;
constexpr uint16_t kFileNotOpen = 103;

void Check(uint16_t code) {
    if (code != 0) RuntimeError(code);
}

void CheckOpen(const RecordFile& file) {
    if (!file.open) RuntimeError(kFileNotOpen);
}

// The error is checked before anything is stored, so result.value is taken as a handle only after
// a successful call.
void Opened(RecordFile& file, const pc::DosResult& result, uint16_t recordSize) {
    Check(result.error);
    file.handle = static_cast<uint16_t>(result.value);
    file.recordSize = recordSize;
    file.open = true;
}

}  // namespace

void RecordRewrite(RecordFile& file, const PathText& path, uint16_t recordSize) {
    if (file.open) RecordClose(file);
    Opened(file, pc::DosCreate(DosPath(path), 0), recordSize);
}

bool RecordCreateNew(RecordFile& file, const PathText& path, uint16_t recordSize) {
    if (file.open) RecordClose(file);
    pc::DosResult result = pc::DosCreateNew(DosPath(path), 0);
    // Only an existing file is reported to the caller, with file left closed; another error ends
    // the program in Opened.
    if (result.error == kFileExists) return false;
    Opened(file, result, recordSize);
    return true;
}

// Opened for reading and writing; a read-only file, which would refuse
// that, is opened for reading.
void RecordReset(RecordFile& file, const PathText& path, uint16_t recordSize) {
    if (file.open) RecordClose(file);
    std::string dosPath = DosPath(path);
    pc::DosResult result = pc::DosOpen(dosPath, 2);
    if (result.error == kAccessDenied) result = pc::DosOpen(dosPath, 0);
    Opened(file, result, recordSize);
}

void RecordSeek(RecordFile& file, uint32_t record) {
    CheckOpen(file);
    // Records count from 0: record 3 of 128-byte records starts at byte 384.
    Check(pc::DosSeek(file.handle, static_cast<int32_t>(record * file.recordSize), 0).error);
}

void RecordRead(RecordFile& file, void* record) {
    CheckOpen(file);
    pc::DosResult result = pc::DosRead(file.handle, record, file.recordSize);
    Check(result.error);
    if (result.value < file.recordSize) RuntimeError(kDiskReadError);
}

// A short read is no error here, unlike in RecordRead: the caller gets the byte count, 0 at the
// end of the file.
uint16_t RecordReadPart(RecordFile& file, void* record) {
    CheckOpen(file);
    pc::DosResult result = pc::DosRead(file.handle, record, file.recordSize);
    Check(result.error);
    return static_cast<uint16_t>(result.value);
}

void RecordWrite(RecordFile& file, const void* record) {
    CheckOpen(file);
    pc::DosResult result = pc::DosWrite(file.handle, record, file.recordSize);
    Check(result.error);
    // DOS reports a full disk as a short count without an error code, so the count needs its own
    // test.
    if (result.value < file.recordSize) RuntimeError(kDiskWriteError);
}

void RecordWriteMany(RecordFile& file, const void* records, uint16_t count) {
    CheckOpen(file);
    const uint32_t bytes = static_cast<uint32_t>(count) * file.recordSize;
    if (bytes == 0) return;
    // One DOS write takes a 16-bit count: 511 records of 128 bytes (65408) pass, 512 (65536) do
    // not.
    if (bytes > 0xFFFF) RuntimeError(kDiskWriteError);
    pc::DosResult result = pc::DosWrite(file.handle, records, static_cast<uint16_t>(bytes));
    Check(result.error);
    if (result.value < bytes) RuntimeError(kDiskWriteError);
}

void RecordClose(RecordFile& file) {
    CheckOpen(file);
    file.open = false;
    Check(pc::DosClose(file.handle));
}

void RecordErase(const PathText& path) { Check(pc::DosDelete(DosPath(path))); }

// Unlike RecordClose, accepts a file that is not open and ignores a failed close, so it never ends
// the program.
void RecordAbandon(RecordFile& file) {
    if (!file.open) return;
    file.open = false;
    pc::DosClose(file.handle);
}

void RuntimeError(uint16_t code) {
    pc::DosWriteStdout("Runtime error " + std::to_string(code) + "\r\n");
    Halt(static_cast<uint8_t>(code));
}

}  // namespace px
