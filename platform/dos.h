// DOS (int 21h) as far as the programs use it: drives backed by host
// folders, packs and a private scratch space in memory (platform/drive.h),
// the current drive and directory, memory blocks, directory
// search with the default transfer area, attributes, handles, date and time,
// and standard output through the platform's ANSI console driver.
//
// Names are shown in 8.3 form, upper case, and found again case-insensitively.
// A host name that does not fit 8.3 is shown in a shortened form by which it
// can also be opened; a name stays with its file for the whole run (see
// dos_names.cpp). A host dot-file is hidden; a file without write permission
// is read-only. No path can reach outside a drive's host folder: ".." at
// the root stays at the root, links that lead out are not shown, and every
// open resolves its path beneath the drive's root when it is made, so no
// read or write follows a link out of a drive, whatever changed since the
// listing.
//
// Error codes are DOS's: 2 file not found, 3 path not found, 4 too many open
// files, 5 access denied, 6 invalid handle, 8 not enough memory, 9 invalid
// block, 15 invalid drive, 18 no more files, 80 file exists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

namespace attr {
constexpr uint8_t ReadOnly = 0x01;
constexpr uint8_t Hidden = 0x02;
constexpr uint8_t System = 0x04;
constexpr uint8_t Volume = 0x08;
constexpr uint8_t Directory = 0x10;
constexpr uint8_t Archive = 0x20;
}  // namespace attr

// Result of a call: the value (handle, count, position, segment) and the
// DOS error code, 0 on success (the carry flag clear).
struct DosResult {
    uint32_t value = 0;
    uint16_t error = 0;
    bool ok() const { return error == 0; }
};

// ---- Drives and directories.
uint8_t DosCurrentDrive();                      // AH=19h: 0 = A:, 2 = C:
uint16_t DosSetCurrentDrive(uint8_t drive);     // AH=0Eh
// AH=47h: current directory of a drive (0 = default, 1 = A:, ...), without
// drive and leading backslash ("" at the root, "ART\NEW" below it).
DosResult DosCurrentDirectory(uint8_t drive, std::string& directory);
uint16_t DosChangeDirectory(std::string_view path);  // AH=3Bh

// ---- Memory (AH=48h, AH=49h): blocks of paragraphs (16 bytes) out of the
// conventional memory left free by MachineConfig::freeMemoryKb.
DosResult DosAllocate(uint16_t paragraphs);     // value = segment
uint16_t DosFree(uint16_t segment);
uint8_t* DosSegmentPointer(uint16_t segment);   // the block's memory

// ---- Directory search with the default transfer area (43 bytes: attribute
// at 15h, time at 16h, date at 18h, size at 1Ah (32-bit), name at 1Eh
// (zero-terminated, at most 12 characters)).
// Attribute rules as DOS's: a search for attribute 20h finds normal,
// read-only and archive files; hidden, system and directory entries only
// when their bits are asked for. "*" and "?" as DOS matches them against
// the 8.3 form ("*.*" also matches a name without extension, "?" matches
// one character or none at the end of a part).
uint8_t* DosTransferArea();
uint16_t DosFindFirst(std::string_view pathWithMask, uint8_t attributes);  // AH=4Eh
uint16_t DosFindNext();                                                    // AH=4Fh

// ---- Files.
DosResult DosGetAttributes(std::string_view path);                  // AX=4300h
uint16_t DosSetAttributes(std::string_view path, uint8_t attributes);  // AX=4301h
// AH=3Dh: access 0 read, 1 write, 2 read/write. value = handle (5 and up).
DosResult DosOpen(std::string_view path, uint8_t access);
// AH=3Ch: create or truncate.
DosResult DosCreate(std::string_view path, uint8_t attributes);
// AH=5Bh: create, failing with 80 when the file exists.
DosResult DosCreateNew(std::string_view path, uint8_t attributes);
DosResult DosRead(uint16_t handle, void* buffer, uint16_t count);          // AH=3Fh
DosResult DosWrite(uint16_t handle, const void* buffer, uint16_t count);   // AH=40h
// AH=42h: whence 0 from the start, 1 from the current position, 2 from the
// end. value = the new position.
DosResult DosSeek(uint16_t handle, int32_t offset, uint8_t whence);
uint16_t DosClose(uint16_t handle);       // AH=3Eh
uint16_t DosDelete(std::string_view path);  // AH=41h

// ---- Long names, as the long-name services of later DOS versions give
// them: the host name of an existing entry (the last component of AX=7160h,
// CL=02h), in code page 437; and a new file created under a long name
// (AX=716Ch, create only), failing with 80 when any entry of that host name
// exists. The new file shows in 8.3 searches under a short name of its own,
// handed back with the handle.
DosResult DosGetLongName(std::string_view path, std::string& longName);
DosResult DosCreateNewLongName(std::string_view path, uint8_t attributes, std::string& shortName);

// ---- Whole files, copied and moved by the drives' storage (extensions of
// this DOS, as a network redirector serves them), at their full size: of a
// file of 4 GiB or more too, never through a handle's 4 GiB - 1 window.
//
// DosCopyFile makes a new file at the target path with the source's bytes
// and permission bits (the host's umask applied), under the source's own
// host name byte for byte whatever its length and characters (only the
// name DOS shows is 8.3), or under the target's 8.3 name where the target's
// storage cannot hold that name (or where the target's name is another).
// The copy has no name until it is whole (every byte stored, as many as the
// source had when it was opened): on any failure, and however the run ends,
// nothing stays under the target's name and no partial file anywhere. It
// gets the DOS date and time of its making. Fails with 80 when the target
// directory holds the target's DOS name or a host name equal to the
// source's ignoring case, 39 on a full drive, 5 on a read-only drive and on
// the scratch drive, which takes no copies (a file put there would go with
// the run), 2 and 3 as DOS.
uint16_t DosCopyFile(std::string_view source, std::string_view target);
// DosMoveFile moves a file where MachineConfig::storageMoves is set: by a
// rename that never replaces an entry, where source and target lie on one
// host file system (instant; the file keeps its inode, permissions and
// times), else by DosCopyFile's copy, keeping the source's time and on the
// storage before the source is deleted (its read-only attribute no bar, as
// it is none to a rename). Names and failures as DosCopyFile's; when the
// copy is made and the source cannot be deleted, 5 with the copy kept.
// Without storageMoves 1 (invalid function): the program moves as DOS
// programs do, by a copy and a delete.
uint16_t DosMoveFile(std::string_view source, std::string_view target);
// Why the last DosCopyFile, DosMoveFile or DosDelete failed, in a person's
// words ("the target exists", "no space left on device"); "" after one
// that succeeded.
std::string DosFailureReason();

// ---- The file operations a program makes for its user (an extension of
// this DOS): the program reports each copy, move and delete with the
// reason it failed ("" when it was made), and the front-end tells the
// user of those not made when the run ends (platform/file_reports.h).
enum class FileOperation : uint8_t { Copy, Move, Delete };
void DosReportOperation(FileOperation operation, std::string_view source, std::string_view targetDirectory,
                        std::string_view failure);

// ---- The run's private scratch drive: "Z:\" (its root), or "" when the
// machine has none and scratch files go where DOS programs put them, the
// current directory.
std::string DosScratchDirectory();

// ---- Date and time (AH=2Ah, AH=2Ch), running from MachineConfig::startClock
// with the machine's clock.
struct DosDate {
    uint16_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t weekday = 0;  // 0 = Sunday
};
struct DosTime {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hundredths = 0;
};
DosDate DosGetDate();
DosTime DosGetTime();

// ---- Standard output (handle 1, AH=40h), through the ANSI console driver
// (console.h).
void DosWriteStdout(std::string_view bytes);

}  // namespace pc
