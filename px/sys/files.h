// DOS file services of PX: the block reader for one input file at a time,
// directory scanning into the file list, existence and size queries, copy
// and delete. Errors come back as DOS codes in the caller's variables.
//
// Also the runtime's record-file layer, used for the scratch file and the
// 160-column files: every operation is checked, and an I/O error ends the
// program at once with "Runtime error NNN" and NNN as the exit code.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "px/sys/text.h"

namespace px {

constexpr uint16_t kReadBufferSize = 2048;
extern std::array<uint8_t, kReadBufferSize> ReadBuffer;

// ---- Block reader.
void OpenInput(const PathText& path, uint8_t* buffer, uint16_t size, uint16_t* count,
               uint16_t* error);
void ReadBlock(uint16_t keep);
void SeekInput(int32_t offset, uint8_t mode);  // mode 1: from the start; else from the end
void CloseInput();

// ---- Queries and file management.
bool FileExists(const PathText& path);
uint32_t FileSizeOf(const PathText& path);
// The whole file, by the drive's storage: 0, or a DOS code with nothing
// left under the target's name.
uint16_t CopyFile(const PathText& source, const PathText& target);
// By the drives where the machine moves files itself (a rename, or the
// whole copy and the delete); else CopyFile, then DeleteFile of the source
// when the copy returned 0. 0 when the file is at the target and no longer
// at the source.
uint16_t MoveFile(const PathText& source, const PathText& target);
// The DOS code, which callers that delete as DOS programs do ignore.
uint16_t DeleteFile(const PathText& path);
// What became of a copy, move or delete the user asked for, for the note
// the machine gives the user when the run ends: result 0 (made), or the
// code of the failed CopyFile, MoveFile or DeleteFile, whose reason the
// machine knows; a refusal of the program's own with its reason.
enum class FileOperation : uint8_t { Copy, Move, Delete };
void ReportFileOperation(FileOperation operation, std::string_view source, std::string_view targetDirectory,
                         uint16_t result);
void ReportRefusedOperation(FileOperation operation, std::string_view source, std::string_view targetDirectory,
                            std::string_view reason);
// Where the scratch files go: "" for the current directory, as DOS programs
// keep them, or the run's private scratch drive ("Z:\") where the machine
// has one.
PathText ScratchDirectory();

// ---- Directory scanning into the file list.
void RegisterFileList(uint8_t* fileList, uint16_t* fileCount, uint16_t limit);
void ScanDirectory(const PathText& mask);

// ---- Record files with the I/O-error stop.
struct RecordFile {
    uint16_t handle = 0;
    uint16_t recordSize = 128;
    bool open = false;
};
void RecordRewrite(RecordFile& file, const PathText& path, uint16_t recordSize);  // create or empty
// Creates the file only when nothing of that name exists; false when the name
// is taken (the file stays closed).
bool RecordCreateNew(RecordFile& file, const PathText& path, uint16_t recordSize);
void RecordReset(RecordFile& file, const PathText& path, uint16_t recordSize);    // open existing
void RecordSeek(RecordFile& file, uint32_t record);
void RecordRead(RecordFile& file, void* record);
// up to one record; the bytes read (fewer at the end of the file is no error)
uint16_t RecordReadPart(RecordFile& file, void* record);
void RecordWrite(RecordFile& file, const void* record);
// count consecutive records in one write (count x record size below 64 KB)
void RecordWriteMany(RecordFile& file, const void* records, uint16_t count);
void RecordClose(RecordFile& file);
void RecordErase(const PathText& path);
// Closes a record file without the checks, for a program stopped from outside.
void RecordAbandon(RecordFile& file);
[[noreturn]] void RuntimeError(uint16_t code);

}  // namespace px
