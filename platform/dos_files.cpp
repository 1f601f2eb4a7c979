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
// DOS positions are 32-bit: of a file of 4 GiB or more DOS sees the first
// 4 GiB - 1 bytes, and its reads end there.
//
// Every open goes to the drive's storage (platform/drive.h), which checks it
// where it happens: nothing outside the drive is opened, and only regular
// files are. A new file is made only where no entry of that name exists (a
// hidden link included).
#include <algorithm>
#include <array>
#include <memory>

#include "platform/dos.h"
#include "platform/dos_drives.h"

namespace pc::dos {
namespace {

constexpr uint16_t kFirstFileHandle = 5;
constexpr uint16_t kHandleCount = 20;
constexpr uint16_t kInvalidAccess = 12;
constexpr uint16_t kInvalidFunction = 1;
constexpr uint64_t kLargestDosPosition = 0xFFFFFFFFu;

struct OpenFile {
    bool open = false;
    std::unique_ptr<DriveFile> file;
    uint8_t access = 0;
    uint64_t position = 0;
    bool written = false;
    bool readOnlyOnClose = false;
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
    DriveBackend& Storage() const { return DriveOf(location.drive); }
    EntryInfo Info() const { return StatEntry(location.drive, location.directory, hostName); }
};

Existing FindExisting(std::string_view path, LastComponent form = LastComponent::Name) {
    Existing found;
    found.location = ResolveParent(path, form);
    if ((found.error = found.location.error)) return found;
    std::string hostName = form == LastComponent::LongName ? DosNameToHost(found.location.name) : std::string();
    for (const DirEntry& entry : ListDirectory(found.location.drive, found.location.directory)) {
        if (hostName.empty() ? entry.dosName == found.location.name : entry.hostName == hostName) {
            found.hostName = entry.hostName;
            found.dosName = entry.dosName;
            return found;
        }
    }
    found.error = error::FileNotFound;
    return found;
}

bool DriveRefusesWrites(int drive) { return DriveOf(drive).ReadOnly(); }

void GiveBackSpace(int64_t bytes) {
    if (diskFreeBytes >= 0) diskFreeBytes += bytes;
}

DosResult Attach(std::unique_ptr<DriveFile> file, uint8_t access, bool readOnlyOnClose, bool written) {
    uint16_t handle = FreeHandle();
    files[handle] = OpenFile{true, std::move(file), access, 0, written, readOnlyOnClose};
    return DosResult{handle, 0};
}

// A new file under hostName, as long as no entry of any kind has that name.
DosResult CreateNewHostFile(const Location& location, const std::string& hostName, uint8_t attributes) {
    if (DriveRefusesWrites(location.drive)) return DosResult{0, error::AccessDenied};
    uint16_t code = 0;
    std::unique_ptr<DriveFile> file = DriveOf(location.drive).CreateNew(location.directory, hostName, code);
    if (!file) return DosResult{0, code == drive_error::Exists ? error::FileExists : error::AccessDenied};
    InvalidateListings();
    return Attach(std::move(file), 2, (attributes & attr::ReadOnly) != 0, true);
}

DosResult CreateFile(std::string_view path, uint8_t attributes, bool failWhenExists) {
    if (attributes & (attr::Directory | attr::Volume)) return DosResult{0, error::AccessDenied};
    Location location = ResolveParent(path, LastComponent::Name);
    if (location.error) return DosResult{0, location.error};
    if (FreeHandle() == 0) return DosResult{0, error::TooManyOpenFiles};
    std::string hostName = FindHostName(location.drive, location.directory, location.name);
    if (hostName.empty()) {
        hostName = DosNameToHost(location.name);
        DosResult result = CreateNewHostFile(location, hostName, attributes);
        if (!result.ok() && !failWhenExists) result.error = error::AccessDenied;
        if (result.ok()) GiveCreatedName(location.drive, location.directory, hostName, location.name);
        return result;
    }
    if (failWhenExists) return DosResult{0, error::FileExists};
    EntryInfo existing = StatEntry(location.drive, location.directory, hostName);
    if (existing.directory || (existing.attributes & attr::ReadOnly)) return DosResult{0, error::AccessDenied};
    if (DriveRefusesWrites(location.drive)) return DosResult{0, error::AccessDenied};
    uint16_t code = 0;
    std::unique_ptr<DriveFile> file = DriveOf(location.drive).Open(location.directory, hostName, true, code);
    if (!file) return DosResult{0, error::AccessDenied};
    const uint64_t size = file->Size();
    if (!file->Resize(0)) return DosResult{0, error::AccessDenied};
    GiveBackSpace(static_cast<int64_t>(size));
    InvalidateListings();
    return Attach(std::move(file), 2, (attributes & attr::ReadOnly) != 0, true);
}

// ASCII letters alike in either case, as a case-insensitive file system
// (and DOS) takes them.
std::string_view Terminated(std::string_view path) { return path.substr(0, path.find('\0')); }

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

void ResetFiles(const MachineConfig& config) {
    for (OpenFile& file : files)
        if (file.open && file.file) file.file->Close(false, 0, false);
    files = {};
    diskFreeBytes = config.diskFreeBytes;
}

}  // namespace pc::dos

namespace pc {

DosResult DosGetAttributes(std::string_view path) {
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return DosResult{0, found.error};
    return DosResult{found.Info().attributes, 0};
}

// Only the read-only bit has a host form (the write bits); hidden, system
// and archive are accepted and not kept.
uint16_t DosSetAttributes(std::string_view path, uint8_t attributes) {
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return found.error;
    if (attributes & (attr::Directory | attr::Volume)) return dos::error::AccessDenied;
    if (found.Info().directory) return 0;
    if (dos::DriveRefusesWrites(found.location.drive)) return dos::error::AccessDenied;
    const uint16_t code =
        found.Storage().SetReadOnly(found.location.directory, found.hostName, (attributes & attr::ReadOnly) != 0);
    if (code != 0) return dos::error::AccessDenied;
    dos::InvalidateListings();
    return 0;
}

DosResult DosOpen(std::string_view path, uint8_t access) {
    access &= 0x07;
    if (access > 2) return DosResult{0, dos::kInvalidAccess};
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return DosResult{0, found.error};
    dos::EntryInfo info = found.Info();
    if (!info.exists) return DosResult{0, dos::error::FileNotFound};
    if (info.directory) return DosResult{0, dos::error::AccessDenied};
    if (access != 0 && ((info.attributes & attr::ReadOnly) || dos::DriveRefusesWrites(found.location.drive)))
        return DosResult{0, dos::error::AccessDenied};
    if (dos::FreeHandle() == 0) return DosResult{0, dos::error::TooManyOpenFiles};
    uint16_t code = 0;
    std::unique_ptr<DriveFile> file = found.Storage().Open(found.location.directory, found.hostName, access != 0, code);
    // What is no longer a regular file inside the drive is as good as gone.
    if (!file) return DosResult{0, access == 0 ? dos::error::FileNotFound : dos::error::AccessDenied};
    return dos::Attach(std::move(file), access, false, false);
}

DosResult DosCreate(std::string_view path, uint8_t attributes) { return dos::CreateFile(path, attributes, false); }

DosResult DosCreateNew(std::string_view path, uint8_t attributes) { return dos::CreateFile(path, attributes, true); }

DosResult DosRead(uint16_t handle, void* buffer, uint16_t count) {
    if (handle < dos::kFirstFileHandle) return DosResult{0, 0};
    dos::OpenFile* file = dos::FileOf(handle);
    if (file == nullptr) return DosResult{0, dos::error::InvalidHandle};
    if (file->access == 1) return DosResult{0, dos::error::AccessDenied};
    if (file->position >= dos::kLargestDosPosition) return DosResult{0, 0};
    const size_t wanted = static_cast<size_t>(std::min<uint64_t>(count, dos::kLargestDosPosition - file->position));
    int64_t got = file->file->ReadAt(buffer, wanted, file->position);
    if (got < 0) return DosResult{0, dos::error::AccessDenied};
    file->position += static_cast<uint64_t>(got);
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
    const int64_t size = static_cast<int64_t>(file->file->Size());
    const int64_t position = static_cast<int64_t>(file->position);
    file->written = true;
    if (count == 0) {
        if (!file->file->Resize(file->position)) return DosResult{0, dos::error::AccessDenied};
        dos::GiveBackSpace(std::max<int64_t>(0, size - position));
        return DosResult{0, 0};
    }
    int64_t stored = std::min<int64_t>(count, static_cast<int64_t>(dos::kLargestDosPosition) - position);
    if (dos::diskFreeBytes >= 0 && position + stored > size) {
        // A gap left by a seek beyond the end takes space as well.
        int64_t room = size + dos::diskFreeBytes - position;
        stored = std::clamp<int64_t>(room, 0, stored);
    }
    int64_t put = stored <= 0 ? 0 : file->file->WriteAt(buffer, static_cast<size_t>(stored), file->position);
    if (put < 0) return DosResult{0, dos::error::AccessDenied};
    int64_t newEnd = position + put;
    if (dos::diskFreeBytes >= 0 && newEnd > size) dos::diskFreeBytes -= newEnd - size;
    file->position += static_cast<uint64_t>(put);
    return DosResult{static_cast<uint32_t>(put), 0};
}

DosResult DosSeek(uint16_t handle, int32_t offset, uint8_t whence) {
    dos::OpenFile* file = dos::FileOf(handle);
    if (file == nullptr) return DosResult{0, dos::error::InvalidHandle};
    int64_t base = 0;
    if (whence == 1) base = static_cast<int64_t>(file->position);
    else if (whence == 2) base = static_cast<int64_t>(std::min<uint64_t>(file->file->Size(), dos::kLargestDosPosition));
    else if (whence != 0) return DosResult{0, dos::kInvalidFunction};
    int64_t target = base + offset;
    const uint32_t shown = static_cast<uint32_t>(file->position);
    if (target < 0 || target > static_cast<int64_t>(dos::kLargestDosPosition))
        return DosResult{shown, dos::error::SeekError};
    file->position = static_cast<uint64_t>(target);
    return DosResult{static_cast<uint32_t>(file->position), 0};
}

uint16_t DosClose(uint16_t handle) {
    if (handle < dos::kFirstFileHandle) return 0;
    dos::OpenFile* file = dos::FileOf(handle);
    if (file == nullptr) return dos::error::InvalidHandle;
    file->file->Close(file->written, dos::DosNowSeconds(), file->readOnlyOnClose);
    const bool changed = file->written || file->readOnlyOnClose;
    *file = dos::OpenFile{};
    if (changed) dos::InvalidateListings();
    return 0;
}

uint16_t DosDelete(std::string_view path) {
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return found.error;
    dos::EntryInfo info = found.Info();
    if (info.directory || (info.attributes & attr::ReadOnly)) return dos::error::AccessDenied;
    if (dos::DriveRefusesWrites(found.location.drive)) return dos::error::AccessDenied;
    if (found.Storage().Remove(found.location.directory, found.hostName) != 0) return dos::error::AccessDenied;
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

namespace {

// The DOS name the file created under hostName has in its directory; a
// file that no 8.3 name shows must not stay.
DosResult NameCreated(const dos::Location& location, const std::string& hostName, DosResult created,
                      std::string& shortName) {
    for (const dos::DirEntry& entry : dos::ListDirectory(location.drive, location.directory)) {
        if (entry.hostName != hostName) continue;
        shortName = entry.dosName;
        return created;
    }
    dos::OpenFile& file = dos::files[created.value];
    file.file->Close(false, 0, false);
    file = dos::OpenFile{};
    dos::DriveOf(location.drive).Remove(location.directory, hostName);
    dos::InvalidateListings();
    return DosResult{0, dos::error::AccessDenied};
}

}  // namespace

DosResult DosCreateNewLongName(std::string_view path, uint8_t attributes, std::string& shortName) {
    shortName.clear();
    if (attributes & (attr::Directory | attr::Volume)) return DosResult{0, dos::error::AccessDenied};
    dos::Location location = dos::ResolveParent(path, dos::LastComponent::LongName);
    if (location.error) return DosResult{0, location.error};
    if (dos::FreeHandle() == 0) return DosResult{0, dos::error::TooManyOpenFiles};
    std::string hostName = dos::DosNameToHost(location.name);
    for (const dos::DirEntry& entry : dos::ListDirectory(location.drive, location.directory))
        if (dos::SameIgnoringCase(entry.hostName, hostName)) return DosResult{0, dos::error::FileExists};
    DosResult result = dos::CreateNewHostFile(location, hostName, attributes);
    if (!result.ok()) return result;
    return NameCreated(location, hostName, result, shortName);
}

DosResult DosCreateNewLike(std::string_view source, std::string_view target, uint8_t attributes,
                           std::string& targetPath) {
    targetPath.clear();
    if (attributes & (attr::Directory | attr::Volume)) return DosResult{0, dos::error::AccessDenied};
    dos::Existing original = dos::FindExisting(source);
    if (original.error) return DosResult{0, original.error};
    dos::Location location = dos::ResolveParent(target, dos::LastComponent::Name);
    if (location.error) return DosResult{0, location.error};
    if (location.drive == dos::ScratchDriveIndex()) return DosResult{0, dos::error::AccessDenied};
    if (dos::FreeHandle() == 0) return DosResult{0, dos::error::TooManyOpenFiles};
    const std::string_view typed = dos::Terminated(target);
    // A copy under another name is made under that name.
    if (location.name != original.dosName) {
        DosResult created = DosCreateNew(target, attributes);
        if (created.ok()) targetPath = std::string(typed);
        return created;
    }
    // Taken by its DOS name, or by a host name that differs only in case.
    for (const dos::DirEntry& entry : dos::ListDirectory(location.drive, location.directory)) {
        if (entry.dosName == location.name || dos::SameIgnoringCase(entry.hostName, original.hostName))
            return DosResult{0, dos::error::FileExists};
    }
    const std::string directory(typed.substr(0, typed.find_last_of("\\/:") + 1));
    DosResult created = dos::CreateNewHostFile(location, original.hostName, attributes);
    if (created.ok()) {
        std::string shortName;
        created = NameCreated(location, original.hostName, created, shortName);
        if (created.ok()) targetPath = directory + shortName;
        return created;
    }
    if (created.error == dos::error::FileExists || dos::DriveRefusesWrites(location.drive)) return created;
    // A name the target's storage cannot hold: the file takes its DOS name.
    created = DosCreateNew(target, attributes);
    if (created.ok()) targetPath = std::string(typed);
    return created;
}

}  // namespace pc
