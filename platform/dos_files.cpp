// DOS file handles and attributes: AX=4300h/4301h get and set attributes,
// AH=3Ch create, 5Bh create new, 3Dh open, 3Fh read, 40h write, 42h seek,
// 3Eh close, 41h delete.
//
// Handles 0 to 4 are the standard devices (writes to 1 and 2 go to the
// console); files get handles 5 to 19, fifteen at once, error 4 beyond.
// Writes are limited by the disk's free space (MachineConfig::diskFreeBytes):
// a write that would grow the files beyond it stores what still fits and
// reports that count without an error, as DOS does on a full disk; a write of
// zero bytes cuts the file at the position. A seek to a position before the
// start fails with 25 and leaves the position where it was. A file created
// with the read-only attribute is written normally through its handle and
// becomes read-only when it is closed; a written file gets the DOS date and
// time when it is closed.
//
// No write leaves a drive: creates, opens for writing, deletes and attribute
// changes act through the entry's directory opened inside the drive, never
// follow a link at the entry itself, and a new host file is made only where
// no host entry of that name exists (a hidden link included). Reads follow
// the links that stay inside the drive.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>

#include "platform/dos.h"
#include "platform/dos_drives.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;

constexpr uint16_t kFirstFileHandle = 5;
constexpr uint16_t kHandleCount = 20;
constexpr uint16_t kInvalidAccess = 12;
constexpr uint16_t kInvalidFunction = 1;
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

struct OpenFile {
    bool open = false;
    int descriptor = -1;
    uint8_t access = 0;
    uint32_t position = 0;
    bool written = false;
    bool readOnlyOnClose = false;
    std::filesystem::path hostPath;
};

std::array<OpenFile, kHandleCount> files;
int64_t diskFreeBytes = -1;

OpenFile* FileOf(uint16_t handle) {
    if (handle < kFirstFileHandle || handle >= kHandleCount || !files[handle].open) return nullptr;
    return &files[handle];
}

uint16_t FreeHandle() {
    for (uint16_t handle = kFirstFileHandle; handle < kHandleCount; ++handle)
        if (!files[handle].open) return handle;
    return 0;
}

// An existing entry: its location, host name and DOS name, or the error DOS
// gives for the path. The last component is an 8.3 name, or a host name.
struct Existing {
    uint16_t error = 0;
    Location location;
    std::string hostName;
    std::string dosName;
    fs::path HostPath() const { return location.hostDirectory / hostName; }
};

Existing FindExisting(std::string_view path, LastComponent form = LastComponent::Name) {
    Existing found;
    found.location = ResolveParent(path, form);
    if ((found.error = found.location.error)) return found;
    std::string hostName = form == LastComponent::LongName ? DosNameToHost(found.location.name) : std::string();
    for (const DirEntry& entry : ListDirectory(found.location.hostDirectory, DriveRoot(found.location.drive))) {
        if (hostName.empty() ? entry.dosName == found.location.name : entry.hostName == hostName) {
            found.hostName = entry.hostName;
            found.dosName = entry.dosName;
            return found;
        }
    }
    found.error = error::FileNotFound;
    return found;
}

// The entry's directory opened for a write, closed again when it goes.
struct WriteDirectory {
    int descriptor = -1;
    explicit WriteDirectory(const Location& location) : descriptor(OpenDirectoryForWrites(location)) {}
    WriteDirectory(const WriteDirectory&) = delete;
    WriteDirectory& operator=(const WriteDirectory&) = delete;
    ~WriteDirectory() {
        if (descriptor >= 0) close(descriptor);
    }
    bool ok() const { return descriptor >= 0; }
};

int64_t FileSize(int descriptor) {
    struct stat info {};
    return fstat(descriptor, &info) == 0 ? info.st_size : 0;
}

void GiveBackSpace(int64_t bytes) {
    if (diskFreeBytes >= 0) diskFreeBytes += bytes;
}

DosResult Attach(int descriptor, uint8_t access, const fs::path& hostPath, bool readOnlyOnClose) {
    uint16_t handle = FreeHandle();
    files[handle] = OpenFile{true, descriptor, access, 0, false, readOnlyOnClose, hostPath};
    return DosResult{handle, 0};
}

// A new host file under hostName, as long as no host entry of any kind has
// that name.
DosResult CreateNewHostFile(const Location& location, const std::string& hostName, uint8_t attributes) {
    WriteDirectory directory(location);
    if (!directory.ok()) return DosResult{0, error::AccessDenied};
    int descriptor =
        openat(directory.descriptor, hostName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (descriptor < 0) return DosResult{0, errno == EEXIST ? error::FileExists : error::AccessDenied};
    DosResult result = Attach(descriptor, 2, location.hostDirectory / hostName, (attributes & attr::ReadOnly) != 0);
    files[result.value].written = true;
    return result;
}

DosResult CreateFile(std::string_view path, uint8_t attributes, bool failWhenExists) {
    if (attributes & (attr::Directory | attr::Volume)) return DosResult{0, error::AccessDenied};
    Location location = ResolveParent(path, LastComponent::Name);
    if (location.error) return DosResult{0, location.error};
    if (FreeHandle() == 0) return DosResult{0, error::TooManyOpenFiles};
    std::string hostName = FindHostName(location.hostDirectory, DriveRoot(location.drive), location.name);
    if (hostName.empty()) {
        hostName = DosNameToHost(location.name);
        DosResult result = CreateNewHostFile(location, hostName, attributes);
        if (!result.ok() && !failWhenExists) result.error = error::AccessDenied;
        if (result.ok()) GiveCreatedName(location.hostDirectory, hostName, location.name);
        return result;
    }
    if (failWhenExists) return DosResult{0, error::FileExists};
    EntryInfo existing = StatEntry(location.hostDirectory / hostName);
    if (existing.directory || (existing.attributes & attr::ReadOnly)) return DosResult{0, error::AccessDenied};
    WriteDirectory directory(location);
    if (!directory.ok()) return DosResult{0, error::AccessDenied};
    int descriptor = openat(directory.descriptor, hostName.c_str(), O_RDWR | O_TRUNC | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0) return DosResult{0, error::AccessDenied};
    GiveBackSpace(existing.size);
    InvalidateListings();
    DosResult result = Attach(descriptor, 2, location.hostDirectory / hostName, (attributes & attr::ReadOnly) != 0);
    files[result.value].written = true;
    return result;
}

}  // namespace

void ResetFiles(const MachineConfig& config) {
    for (OpenFile& file : files)
        if (file.open) close(file.descriptor);
    files = {};
    diskFreeBytes = config.diskFreeBytes;
}

}  // namespace pc::dos

namespace pc {

DosResult DosGetAttributes(std::string_view path) {
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return DosResult{0, found.error};
    return DosResult{dos::StatEntry(found.HostPath()).attributes, 0};
}

// Only the read-only bit has a host form (the write bits); hidden, system
// and archive are accepted and not kept.
uint16_t DosSetAttributes(std::string_view path, uint8_t attributes) {
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return found.error;
    if (attributes & (attr::Directory | attr::Volume)) return dos::error::AccessDenied;
    if (dos::StatEntry(found.HostPath()).directory) return 0;
    dos::WriteDirectory directory(found.location);
    if (!directory.ok()) return dos::error::AccessDenied;
    int descriptor =
        openat(directory.descriptor, found.hostName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return dos::error::AccessDenied;
    struct stat status {};
    bool changed = false;
    if (fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode)) {
        mode_t mode = status.st_mode & 07777;
        mode = (attributes & attr::ReadOnly) ? (mode & ~dos::kWriteBits) : (mode | S_IWUSR);
        changed = fchmod(descriptor, mode) == 0;
    }
    close(descriptor);
    return changed ? 0 : dos::error::AccessDenied;
}

DosResult DosOpen(std::string_view path, uint8_t access) {
    access &= 0x07;
    if (access > 2) return DosResult{0, dos::kInvalidAccess};
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return DosResult{0, found.error};
    dos::EntryInfo info = dos::StatEntry(found.HostPath());
    if (info.directory) return DosResult{0, dos::error::AccessDenied};
    if (access != 0 && (info.attributes & attr::ReadOnly)) return DosResult{0, dos::error::AccessDenied};
    if (dos::FreeHandle() == 0) return DosResult{0, dos::error::TooManyOpenFiles};
    constexpr std::array<int, 3> kFlags = {O_RDONLY, O_WRONLY, O_RDWR};
    int descriptor = -1;
    if (access == 0) {
        descriptor = open(found.HostPath().c_str(), O_RDONLY | O_CLOEXEC);
    } else {
        dos::WriteDirectory directory(found.location);
        if (directory.ok())
            descriptor =
                openat(directory.descriptor, found.hostName.c_str(), kFlags[access] | O_NOFOLLOW | O_CLOEXEC);
    }
    if (descriptor < 0) return DosResult{0, dos::error::AccessDenied};
    return dos::Attach(descriptor, access, found.HostPath(), false);
}

DosResult DosCreate(std::string_view path, uint8_t attributes) { return dos::CreateFile(path, attributes, false); }

DosResult DosCreateNew(std::string_view path, uint8_t attributes) { return dos::CreateFile(path, attributes, true); }

DosResult DosRead(uint16_t handle, void* buffer, uint16_t count) {
    if (handle < dos::kFirstFileHandle) return DosResult{0, 0};
    dos::OpenFile* file = dos::FileOf(handle);
    if (file == nullptr) return DosResult{0, dos::error::InvalidHandle};
    if (file->access == 1) return DosResult{0, dos::error::AccessDenied};
    ssize_t got = pread(file->descriptor, buffer, count, file->position);
    if (got < 0) return DosResult{0, dos::error::AccessDenied};
    file->position += static_cast<uint32_t>(got);
    return DosResult{static_cast<uint32_t>(got), 0};
}

DosResult DosWrite(uint16_t handle, const void* buffer, uint16_t count) {
    if (handle == 1 || handle == 2) {
        DosWriteStdout(std::string_view(static_cast<const char*>(buffer), count));
        return DosResult{count, 0};
    }
    if (handle < dos::kFirstFileHandle) return DosResult{count, 0};
    dos::OpenFile* file = dos::FileOf(handle);
    if (file == nullptr) return DosResult{0, dos::error::InvalidHandle};
    if (file->access == 0) return DosResult{0, dos::error::AccessDenied};
    int64_t size = dos::FileSize(file->descriptor);
    file->written = true;
    if (count == 0) {
        if (ftruncate(file->descriptor, file->position) != 0) return DosResult{0, dos::error::AccessDenied};
        dos::GiveBackSpace(std::max<int64_t>(0, size - file->position));
        return DosResult{0, 0};
    }
    int64_t stored = count;
    int64_t end = static_cast<int64_t>(file->position) + count;
    if (dos::diskFreeBytes >= 0 && end > size) {
        // A gap left by a seek beyond the end takes space as well.
        int64_t room = size + dos::diskFreeBytes - file->position;
        stored = std::clamp<int64_t>(room, 0, count);
    }
    ssize_t put = stored == 0 ? 0 : pwrite(file->descriptor, buffer, stored, file->position);
    if (put < 0) return DosResult{0, dos::error::AccessDenied};
    int64_t newEnd = static_cast<int64_t>(file->position) + put;
    if (dos::diskFreeBytes >= 0 && newEnd > size) dos::diskFreeBytes -= newEnd - size;
    file->position += static_cast<uint32_t>(put);
    return DosResult{static_cast<uint32_t>(put), 0};
}

DosResult DosSeek(uint16_t handle, int32_t offset, uint8_t whence) {
    dos::OpenFile* file = dos::FileOf(handle);
    if (file == nullptr) return DosResult{0, dos::error::InvalidHandle};
    int64_t base = 0;
    if (whence == 1) base = file->position;
    else if (whence == 2) base = dos::FileSize(file->descriptor);
    else if (whence != 0) return DosResult{0, dos::kInvalidFunction};
    int64_t target = base + offset;
    if (target < 0 || target > 0xFFFFFFFFll) return DosResult{file->position, dos::error::SeekError};
    file->position = static_cast<uint32_t>(target);
    return DosResult{file->position, 0};
}

uint16_t DosClose(uint16_t handle) {
    if (handle < dos::kFirstFileHandle) return 0;
    dos::OpenFile* file = dos::FileOf(handle);
    if (file == nullptr) return dos::error::InvalidHandle;
    if (file->written) {
        const struct timespec stamp = {static_cast<time_t>(dos::DosNowSeconds()), 0};
        const struct timespec times[2] = {stamp, stamp};
        futimens(file->descriptor, times);
    }
    if (file->readOnlyOnClose) {
        struct stat status {};
        if (fstat(file->descriptor, &status) == 0) fchmod(file->descriptor, status.st_mode & 07777 & ~dos::kWriteBits);
    }
    close(file->descriptor);
    *file = dos::OpenFile{};
    return 0;
}

uint16_t DosDelete(std::string_view path) {
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return found.error;
    dos::EntryInfo info = dos::StatEntry(found.HostPath());
    if (info.directory || (info.attributes & attr::ReadOnly)) return dos::error::AccessDenied;
    dos::WriteDirectory directory(found.location);
    if (!directory.ok()) return dos::error::AccessDenied;
    struct stat entry {};
    if (fstatat(directory.descriptor, found.hostName.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        S_ISDIR(entry.st_mode))
        return dos::error::AccessDenied;
    if (unlinkat(directory.descriptor, found.hostName.c_str(), 0) != 0) return dos::error::AccessDenied;
    dos::GiveBackSpace(info.size);
    dos::InvalidateListings();
    return 0;
}

DosResult DosGetLongName(std::string_view path, std::string& longName) {
    longName.clear();
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return DosResult{0, found.error};
    if (!dos::HostNameToDos(found.hostName, longName)) {
        longName.clear();
        return DosResult{0, dos::error::FileNotFound};
    }
    return {};
}

DosResult DosCreateNewLongName(std::string_view path, uint8_t attributes, std::string& shortName) {
    shortName.clear();
    if (attributes & (attr::Directory | attr::Volume)) return DosResult{0, dos::error::AccessDenied};
    dos::Location location = dos::ResolveParent(path, dos::LastComponent::LongName);
    if (location.error) return DosResult{0, location.error};
    if (dos::FreeHandle() == 0) return DosResult{0, dos::error::TooManyOpenFiles};
    std::string hostName = dos::DosNameToHost(location.name);
    DosResult result = dos::CreateNewHostFile(location, hostName, attributes);
    if (!result.ok()) return result;
    dos::InvalidateListings();
    dos::Existing created = dos::FindExisting(path, dos::LastComponent::LongName);
    if (created.error == 0) {
        shortName = created.dosName;
        return result;
    }
    // Not to be found under any 8.3 name: it must not stay.
    dos::OpenFile& file = dos::files[result.value];
    close(file.descriptor);
    file = dos::OpenFile{};
    dos::WriteDirectory directory(location);
    if (directory.ok()) unlinkat(directory.descriptor, hostName.c_str(), 0);
    return DosResult{0, dos::error::AccessDenied};
}

}  // namespace pc
