// What the DOS blocks (dos_*.cpp) share and nothing else uses: the drives and
// their storage, DOS paths resolved to the drives' directories, directory
// listings with their 8.3 names, and the per-block resets.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/drive.h"
#include "platform/machine.h"

namespace pc::dos {

namespace error {
constexpr uint16_t FileNotFound = 2;
constexpr uint16_t PathNotFound = 3;
constexpr uint16_t TooManyOpenFiles = 4;
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t InvalidHandle = 6;
constexpr uint16_t NotEnoughMemory = 8;
constexpr uint16_t InvalidBlock = 9;
constexpr uint16_t InvalidDrive = 15;
constexpr uint16_t NoMoreFiles = 18;
constexpr uint16_t SeekError = 25;
constexpr uint16_t DiskFull = 39;
constexpr uint16_t FileExists = 80;
}  // namespace error

// One entry of a drive's directory as DOS shows it.
struct DirEntry {
    std::string hostName;
    std::string dosName;  // 8.3, upper case: "README.TXT", "LONGNA~1.ANS"
};

// Type, attributes, size and DOS time stamp of a file or directory.
struct EntryInfo {
    bool exists = false;
    bool directory = false;
    uint8_t attributes = 0;
    uint32_t size = 0;  // at most 4 GiB - 1, as DOS can tell it
    uint16_t time = 0;
    uint16_t date = 0;
};

// A DOS path split into the drive's directory that holds its last component
// (the host names from the drive's root) and that component (normalised to
// 8.3 upper case; masks keep "*" and "?").
struct Location {
    uint16_t error = 0;
    int drive = 0;  // 0 = A:
    DrivePath directory;
    std::string name;
};

// ---- dos_drives.cpp
void ResetDrives(const MachineConfig& config);
bool DrivePresent(int drive);
DriveBackend& DriveOf(int drive);
// The drive of the run's private scratch space, -1 when there is none.
int ScratchDriveIndex();
int CurrentDriveIndex();
void SetCurrentDriveIndex(int drive);
// The current directory of a drive as DOS components ("ART", "NEW").
const std::vector<std::string>& CurrentDirectoryOf(int drive);
void SetDriveDirectory(int drive, std::vector<std::string> components);
// How the last component of a path is taken: an 8.3 name, a search mask
// (keeps "*" and "?"), or a long host name kept as it is written.
enum class LastComponent { Name, Mask, LongName };
// Resolves every component but the last.
Location ResolveParent(std::string_view path, LastComponent form);
// Resolves the whole path as a directory: drive and components.
uint16_t ResolveDirectory(std::string_view path, int& drive, std::vector<std::string>& components);

// ---- dos_names.cpp
// Normalises one DOS path component to 8.3 upper case as DOS does (name cut
// to 8, extension to 3). False for characters DOS does not allow.
bool NormaliseDosName(std::string_view component, bool allowWildcards, std::string& name);
// The 8.3 forms of a directory's entries, sorted by host name. Host names
// that fit 8.3 keep their upper-case form; the others get a short form
// NAME~N.EXT. A name stays with its host name for the whole run. The
// listing stays valid until the next call.
// When the host names were read afresh and are about to be named, they are
// first given to beforeNaming, in the order the entries will have, so that
// a caller can start on them while the names are given.
const std::vector<DirEntry>& ListDirectory(
    int drive, const DrivePath& directory, DriveDirectory& opened,
    const std::function<void(const std::vector<std::string>& hostNames)>& beforeNaming = {});
// The same for a directory it opens itself; empty when there is none.
const std::vector<DirEntry>& ListDirectory(int drive, const DrivePath& directory);
// The DOS name a host name will most likely have once named: its own upper
// case form when it fits 8.3, else its first short form (NAME~1.EXT).
std::string LikelyDosName(std::string_view hostName);
// The host name of the entry with this 8.3 name, or "" when there is none.
std::string FindHostName(int drive, const DrivePath& directory, std::string_view dosName);
// Forgets the listings kept between calls; DOS calls that add, remove or
// change entries call it.
void InvalidateListings();
// A file DOS created under dosName as hostName in that directory: the name
// is its own from now on.
void GiveCreatedName(int drive, const DrivePath& directory, const std::string& hostName,
                     const std::string& dosName);
// Forgets every name given out: a new run.
void ForgetNames();
// What DOS shows of an entry the drive describes.
EntryInfo DosEntryInfo(const DriveEntryInfo& info, std::string_view hostName);
EntryInfo StatEntry(int drive, const DrivePath& directory, const std::string& hostName);

// ---- dos_codepage.cpp
// A host name (UTF-8) in code page 437; false when some of its characters
// have no form there (they are left out).
bool HostNameToDos(std::string_view host, std::string& name);
std::string DosNameToHost(std::string_view name);

// ---- dos_clock.cpp
// The current DOS date and time packed as in a directory entry, and the
// same for a host time stamp (seconds since 1970, taken as DOS local time).
uint16_t PackedTime(int64_t seconds);
uint16_t PackedDate(int64_t seconds);
int64_t DosNowSeconds();

// ---- resets of the other blocks, called by ResetDos.
void ResetMemory(const MachineConfig& config);
void ResetFiles(const MachineConfig& config);
void ResetSearch();
void ResetReports();

}  // namespace pc::dos
