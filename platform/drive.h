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
#pragma once

#include <cstdint>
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

// An open file. Positions are 64-bit; DOS's limits are the caller's.
class DriveFile {
public:
    virtual ~DriveFile() = default;
    // Bytes read at the offset (0 at the end), -1 on an error.
    virtual int64_t ReadAt(void* buffer, size_t count, uint64_t offset) = 0;
    // Bytes written at the offset, -1 on an error.
    virtual int64_t WriteAt(const void* /*buffer*/, size_t /*count*/, uint64_t /*offset*/) { return -1; }
    virtual uint64_t Size() = 0;
    virtual bool Resize(uint64_t /*size*/) { return false; }
    // The file is closed: a written one takes the stamp, and loses its write
    // permission when asked.
    virtual void Close(bool /*written*/, int64_t /*stamp*/, bool /*makeReadOnly*/) {}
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
    virtual uint16_t Remove(const DrivePath& /*directory*/, const std::string& /*name*/) {
        return drive_error::AccessDenied;
    }
    virtual uint16_t SetReadOnly(const DrivePath& /*directory*/, const std::string& /*name*/, bool /*readOnly*/) {
        return drive_error::AccessDenied;
    }
};

// A host folder as a drive. Every open, create, delete and attribute change
// resolves its path beneath the root at the moment it is made, following
// links only while they stay inside; the entry itself is never followed for
// a change.
std::shared_ptr<DriveBackend> HostFolderDrive(const std::string& root, bool readOnly);

// The run's private scratch space: one folder in memory, gone with the
// process.
std::shared_ptr<DriveBackend> MemoryDrive();

}  // namespace pc
