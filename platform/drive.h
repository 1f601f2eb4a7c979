// The storage behind a DOS drive: one backend per kind of storage (a host
// folder, an archive read in place, the run's private scratch space in
// memory). The DOS services (dos_*.cpp) give the 8.3 names, keep the handles
// and apply DOS's rules; a backend only reaches its storage, and does it so
// that every open is its own check: nothing it opens lies outside the
// drive, whatever changed since a directory was listed.
//
// A directory is named by the host names of its components from the drive's
// root ({} is the root); an entry by its directory and its host name. Host
// names are the storage's own bytes (UTF-8 on a Linux host), never "." or
// "..", never with a "/".
//
// Whole files are copied and moved by the storage itself, at their full
// 64-bit size and in its fastest way, and a copy carries no name until it
// is whole (DrivePendingFile). Those calls, and Remove, answer with the
// host's error number (errno: EEXIST, ENOSPC, EXDEV, ...; 0 when done),
// which the DOS services turn into their codes and the user's notes into
// words.
#pragma once

#include <cerrno>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pc {

using DrivePath = std::vector<std::string>;

// What DOS shows of an entry.
struct DriveEntryInfo {
    bool exists = false;
    bool directory = false;
    bool readOnly = false;
    uint64_t size = 0;
    int64_t modified = 0;  // seconds since 1970, taken as DOS local time
    int64_t modifiedNanoseconds = 0;
};

// A directory opened for a listing and the details of its entries.
class DriveDirectory {
public:
    virtual ~DriveDirectory() = default;
    // The same for every path to this directory while it exists: the DOS
    // names given in it follow it.
    virtual std::string Key() const = 0;
    // Changes whenever the directory's entries change; a listing may be kept
    // while it stays. Nothing: the listing is read afresh every time.
    virtual std::optional<int64_t> Stamp() const = 0;
    // The host names of the files and folders DOS may see, in any order.
    virtual std::vector<std::string> Names() = 0;
    // The details of one entry; safe to call from several threads at once.
    virtual DriveEntryInfo Stat(const std::string& name) const = 0;
};

// A moment as the storage keeps it.
struct DriveStamp {
    int64_t seconds = 0;  // since 1970
    int64_t nanoseconds = 0;
};

// An open file. Positions are 64-bit; DOS's limits are the caller's.
class DriveFile {
public:
    virtual ~DriveFile() = default;
    // Bytes read at the offset (0 at the end), -1 on an error.
    virtual int64_t ReadAt(void* buffer, size_t count, uint64_t offset) = 0;
    // Bytes written at the offset: fewer than count, none included, when
    // the storage is full; -1 on any other error.
    virtual int64_t WriteAt(const void* /*buffer*/, size_t /*count*/, uint64_t /*offset*/) { return -1; }
    virtual uint64_t Size() = 0;
    virtual bool Resize(uint64_t /*size*/) { return false; }
    // The file is closed: a written one takes the stamp, and loses its write
    // permission when asked.
    virtual void Close(bool /*written*/, int64_t /*stamp*/, bool /*makeReadOnly*/) {}
    // The permission bits a copy of it takes (the host's mode bits; 0644, or
    // 0444 when read-only, for storage that has none).
    virtual uint32_t Permissions() { return 0644; }
    // Its modification time as its storage keeps it: 0, or the error number.
    virtual int Modified(DriveStamp& stamp) = 0;
    // The host's descriptor of the file, for copies the host kernel makes
    // between two host files; -1 for storage that is no host file.
    virtual int HostDescriptor() const { return -1; }
};

// The source of a copy is not as it was when it was opened (shorter,
// longer or written since): it changed during the copy; and a move's source
// that is no longer the file its copy was made of, or no longer as it was
// (answered as error numbers).
constexpr int kDriveSourceChanged = -1;
// A pending file was given its name, but the name could not be made sure to
// be on the storage (answered by Place).
constexpr int kDriveNamedNotDurable = -2;

// The error numbers of a write that found its storage full.
inline bool StorageFull(int error) { return error == ENOSPC || error == EDQUOT || error == EFBIG; }

// A new file that has no name until it is whole: the target of a copy.
// Nothing of it is seen under any name before Place, and unless placed it
// is gone when the object goes or the process ends, however it ends
// (RemoveUnfinishedFiles for the one way that runs no destructor).
class DrivePendingFile {
public:
    virtual ~DrivePendingFile() = default;
    // Fills it with the first count bytes of source, every one stored,
    // calling between() between pieces of a long copy (it may throw, to
    // stop the copy). 0, or the error number; kDriveSourceChanged when the
    // source changed meanwhile.
    virtual int CopyFrom(DriveFile& source, uint64_t count, const std::function<void()>& between) = 0;
    // Its access and modification time.
    virtual void Stamp(const DriveStamp& stamp) = 0;
    // Gives it its name in its directory, never replacing an entry of that
    // name (EEXIST). Durable: the bytes and the name are on the storage
    // when it returns (a move deletes its source next), else
    // kDriveNamedNotDurable with the name given. On an error it stays
    // unnamed and may be placed under another name.
    virtual int Place(const std::string& name, bool durable) = 0;
};

// Results of the calls that change a drive, as DOS error codes.
namespace drive_error {
constexpr uint16_t None = 0;
constexpr uint16_t NotFound = 2;
constexpr uint16_t AccessDenied = 5;
constexpr uint16_t Exists = 80;
}  // namespace drive_error

class DriveBackend {
public:
    virtual ~DriveBackend() = default;
    // A drive that refuses every change, as a CD-ROM does.
    virtual bool ReadOnly() const = 0;
    // The host folder the drive shows, for a front-end that must name a host
    // file in DOS terms; empty for storage that is no host folder.
    virtual std::string HostRoot() const { return {}; }
    // nullptr when the path is no directory of the drive.
    virtual std::unique_ptr<DriveDirectory> OpenDirectory(const DrivePath& directory) = 0;
    // A regular file opened for reading, or for reading and writing; nullptr
    // with the DOS error otherwise (anything but a regular file is refused
    // as missing).
    virtual std::unique_ptr<DriveFile> Open(const DrivePath& directory, const std::string& name, bool write,
                                            uint16_t& error) = 0;
    // A new empty file where no entry of that name exists (80 otherwise).
    virtual std::unique_ptr<DriveFile> CreateNew(const DrivePath& /*directory*/, const std::string& /*name*/,
                                                 uint16_t& error) {
        error = drive_error::AccessDenied;
        return nullptr;
    }
    // Removes the entry itself (a link, not what it leads to): 0 or the
    // error number. Given the file opened from it, only while the entry
    // still leads to that file, unchanged since it was opened
    // (kDriveSourceChanged otherwise).
    virtual int Remove(const DrivePath& /*directory*/, const std::string& /*name*/,
                       const DriveFile* /*opened*/ = nullptr) {
        return EROFS;
    }
    virtual uint16_t SetReadOnly(const DrivePath& /*directory*/, const std::string& /*name*/, bool /*readOnly*/) {
        return drive_error::AccessDenied;
    }
    // A pending file in the directory with the given permission bits (the
    // process's umask applied): nullptr with the error number where the
    // storage takes no copies.
    virtual std::unique_ptr<DrivePendingFile> CreatePending(const DrivePath& /*directory*/, uint32_t /*permissions*/,
                                                            int& error) {
        error = EROFS;
        return nullptr;
    }
    // Moves a regular file to a directory of this drive or of another one
    // by renaming it, never replacing an entry (EEXIST): its inode,
    // permissions and times stay. EXDEV where the storage cannot rename it
    // there (another kind of storage, another file system, an entry that is
    // a link), for the caller to copy it instead.
    virtual int Rename(const DrivePath& /*directory*/, const std::string& /*name*/, DriveBackend& /*target*/,
                       const DrivePath& /*targetDirectory*/, const std::string& /*targetName*/) {
        return EXDEV;
    }
    // One of its directories opened on the host, for a rename from another
    // host folder (the caller closes the descriptor); -1 for storage that
    // is no host folder, and on a drive that refuses changes.
    virtual int OpenHostDirectory(const DrivePath& /*directory*/) { return -1; }
};

// A host folder as a drive. Every open, create, delete and attribute change
// resolves its path beneath the root at the moment it is made, following
// links only while they stay inside; the entry itself is never followed for
// a change.
std::shared_ptr<DriveBackend> HostFolderDrive(const std::string& root, bool readOnly);

// Removes the pending files that have a host name of their own (where the
// file system has no unnamed files) and are not placed yet. Safe in a
// signal handler: for a process that ends at once, without its destructors.
void RemoveUnfinishedFiles();

// The run's private scratch space: one folder in memory, gone with the
// process.
std::shared_ptr<DriveBackend> MemoryDrive();

}  // namespace pc
