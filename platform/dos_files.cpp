// DOS file handles and attributes: AX=4300h/4301h get and set attributes,
// AH=3Ch create, 5Bh create new, 3Dh open, 3Fh read, 40h write, 42h seek,
// 3Eh close, 41h delete.
//
// Handles 0 to 4 are the standard devices (writes to 1 and 2 go to the
// console); files get handles 5 to 19, fifteen at once, error 4 beyond.
// Writes are limited by the disk's free space (MachineConfig::diskFreeBytes,
// on every drive but the run's scratch drive, and the host disk's own): a
// write that would grow the files beyond it stores what still fits, none
// included, and reports that count without an error, as DOS does on a full
// disk; a write of zero bytes cuts the file at the position. A seek to a
// position before the start fails with 25 and leaves the position where it
// was. A file created with the read-only attribute is written normally
// through its handle and becomes read-only when it is closed; a written file
// gets the DOS date and time when it is closed.
//
// DOS positions are 32-bit: of a file of 4 GiB or more a handle sees the
// first 4 GiB - 1 bytes, and its reads end there (a copy or a move is the
// storage's, at the whole size).
//
// Every open goes to the drive's storage (platform/drive.h), which checks it
// where it happens: nothing outside the drive is opened, and only regular
// files are. A new file is made only where no entry of that name exists (a
// hidden link included).
//
// Whole files are copied and moved by the storage (DosCopyFile,
// DosMoveFile), at their full size: a copy is made under no name and given
// its name once whole, so nothing partial ever bears a real name.
#include <algorithm>
#include <array>
#include <cstring>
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
    int drive = 0;
    std::unique_ptr<DriveFile> file;
    uint8_t access = 0;
    uint64_t position = 0;
    bool written = false;
    bool readOnlyOnClose = false;
};

std::array<OpenFile, kHandleCount> files;
int64_t diskFreeBytes = -1;
// Why the last copy, move or delete failed, for a person.
std::string failureReason;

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

// Whether the drive's writes count against MachineConfig::diskFreeBytes:
// the user's drives do, the run's scratch drive, held in memory, does not.
bool Charged(int drive) { return diskFreeBytes >= 0 && drive != ScratchDriveIndex(); }

void GiveBackSpace(int drive, int64_t bytes) {
    if (Charged(drive)) diskFreeBytes += bytes;
}

DosResult Attach(int drive, std::unique_ptr<DriveFile> file, uint8_t access, bool readOnlyOnClose, bool written) {
    uint16_t handle = FreeHandle();
    files[handle] = OpenFile{true, drive, std::move(file), access, 0, written, readOnlyOnClose};
    return DosResult{handle, 0};
}

// A new file under hostName, as long as no entry of any kind has that name.
DosResult CreateNewHostFile(const Location& location, const std::string& hostName, uint8_t attributes) {
    if (DriveRefusesWrites(location.drive)) return DosResult{0, error::AccessDenied};
    uint16_t code = 0;
    std::unique_ptr<DriveFile> file = DriveOf(location.drive).CreateNew(location.directory, hostName, code);
    if (!file) return DosResult{0, code == drive_error::Exists ? error::FileExists : error::AccessDenied};
    InvalidateListings();
    return Attach(location.drive, std::move(file), 2, (attributes & attr::ReadOnly) != 0, true);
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
    GiveBackSpace(location.drive, static_cast<int64_t>(size));
    InvalidateListings();
    return Attach(location.drive, std::move(file), 2, (attributes & attr::ReadOnly) != 0, true);
}

// ASCII letters alike in either case, as a case-insensitive file system
// (and DOS) takes them.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i] >= 'a' && a[i] <= 'z' ? static_cast<char>(a[i] - 32) : a[i];
        char y = b[i] >= 'a' && b[i] <= 'z' ? static_cast<char>(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// ---- The reasons of failures, in a person's words.

// The host's words for an error number, as a note goes on after a colon
// ("no space left on device").
std::string Words(int error) {
    if (error == EEXIST) return "the target exists";
    if (error == kDriveSourceChanged) return "the file changed while it was copied";
    std::string text = std::strerror(error);
    if (text.size() >= 2 && text[0] >= 'A' && text[0] <= 'Z' && text[1] >= 'a' && text[1] <= 'z')
        text[0] = static_cast<char>(text[0] + 32);
    return text;
}

uint16_t Fail(uint16_t code, std::string reason) {
    failureReason = std::move(reason);
    return code;
}

// A storage's error number as DOS tells it.
uint16_t Failed(int error) {
    uint16_t code = error::AccessDenied;
    if (error == EEXIST) code = error::FileExists;
    else if (error == ENOENT) code = error::FileNotFound;
    else if (StorageFull(error)) code = error::DiskFull;
    return Fail(code, Words(error));
}

// A path DOS does not find.
uint16_t Missing(uint16_t code) {
    return Fail(code, code == error::PathNotFound ? "no such folder" : Words(ENOENT));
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
    return dos::Attach(found.location.drive, std::move(file), access, false, false);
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
        dos::GiveBackSpace(file->drive, std::max<int64_t>(0, size - position));
        return DosResult{0, 0};
    }
    int64_t stored = std::min<int64_t>(count, static_cast<int64_t>(dos::kLargestDosPosition) - position);
    if (dos::Charged(file->drive) && position + stored > size) {
        // A gap left by a seek beyond the end takes space as well.
        int64_t room = size + dos::diskFreeBytes - position;
        stored = std::clamp<int64_t>(room, 0, stored);
    }
    int64_t put = stored <= 0 ? 0 : file->file->WriteAt(buffer, static_cast<size_t>(stored), file->position);
    if (put < 0) return DosResult{0, dos::error::AccessDenied};
    int64_t newEnd = position + put;
    if (dos::Charged(file->drive) && newEnd > size) dos::diskFreeBytes -= newEnd - size;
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
    dos::failureReason.clear();
    dos::Existing found = dos::FindExisting(path);
    if (found.error) return dos::Missing(found.error);
    dos::EntryInfo info = found.Info();
    if (info.directory) return dos::Fail(dos::error::AccessDenied, dos::Words(EISDIR));
    if (info.attributes & attr::ReadOnly) return dos::Fail(dos::error::AccessDenied, "the file is read-only");
    if (dos::DriveRefusesWrites(found.location.drive)) return dos::Fail(dos::error::AccessDenied, dos::Words(EROFS));
    if (int error = found.Storage().Remove(found.location.directory, found.hostName))
        return dos::Fail(dos::error::AccessDenied, dos::Words(error));
    dos::GiveBackSpace(found.location.drive, info.size);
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

namespace dos {
namespace {

// Where a copy or a move of one file goes, by the copy's rules for names.
struct Placement {
    Existing source;
    Location target;
    // The name it takes: the source's own host name, or the target's 8.3
    // name for a copy under another name.
    std::string hostName;
    // The target's 8.3 name, for storage that cannot hold hostName; empty
    // when hostName is that name already.
    std::string dosForm;
};

uint16_t Plan(std::string_view source, std::string_view target, Placement& placement) {
    placement.source = FindExisting(source);
    if (placement.source.error) return Missing(placement.source.error);
    const EntryInfo info = placement.source.Info();
    if (!info.exists) return Missing(error::FileNotFound);
    if (info.directory) return Fail(error::AccessDenied, Words(EISDIR));
    Location& location = placement.target;
    location = ResolveParent(target, LastComponent::Name);
    if (location.error) return Missing(location.error);
    if (location.drive == ScratchDriveIndex())
        return Fail(error::AccessDenied, "the run's scratch drive keeps no files");
    if (DriveRefusesWrites(location.drive)) return Fail(error::AccessDenied, Words(EROFS));
    const std::string typed = DosNameToHost(location.name);
    if (location.name != placement.source.dosName) {
        if (!FindHostName(location.drive, location.directory, location.name).empty()) return Failed(EEXIST);
        placement.hostName = typed;
        return 0;
    }
    // Taken by its DOS name, or by a host name that differs only in case.
    for (const DirEntry& entry : ListDirectory(location.drive, location.directory)) {
        if (entry.dosName == location.name || SameIgnoringCase(entry.hostName, placement.source.hostName))
            return Failed(EEXIST);
    }
    placement.hostName = placement.source.hostName;
    if (typed != placement.hostName) placement.dosForm = typed;
    return 0;
}

// Names a storage may refuse to hold (a FAT volume's rules).
bool NameRefused(int error) { return error == EINVAL || error == ENAMETOOLONG || error == EILSEQ; }

// A long copy looks between its pieces, where a front-end may end the run.
void LookBetweenPieces() {
    if (Host* host = AttachedHost()) host->Busy();
}

// The name a file placed under placedName has in the target directory: the
// target's own 8.3 name when it took that form, else whatever the listing
// gives it; a file that no 8.3 name shows does not stay.
uint16_t Named(const Placement& placement, const std::string& placedName) {
    const Location& location = placement.target;
    if (placedName == DosNameToHost(location.name)) {
        GiveCreatedName(location.drive, location.directory, placedName, location.name);
        return 0;
    }
    InvalidateListings();
    for (const DirEntry& entry : ListDirectory(location.drive, location.directory))
        if (entry.hostName == placedName) return 0;
    DriveOf(location.drive).Remove(location.directory, placedName);
    InvalidateListings();
    return Fail(error::AccessDenied, "its name cannot be shown in DOS");
}

// The source's bytes into a new file of the target's storage, named only
// once whole. A move's copy keeps the source's time and is on the storage
// before the source goes; a copy takes the DOS date and time of its making.
uint16_t CopyWhole(const Placement& placement, bool forMove, uint64_t& size, std::unique_ptr<DriveFile>& file) {
    const Existing& source = placement.source;
    const Location& target = placement.target;
    uint16_t code = 0;
    file = source.Storage().Open(source.location.directory, source.hostName, false, code);
    // What is no longer a regular file inside the drive is as good as gone.
    if (!file) return Missing(error::FileNotFound);
    size = file->Size();
    if (Charged(target.drive) && static_cast<uint64_t>(diskFreeBytes) < size) return Failed(ENOSPC);
    int error = 0;
    std::unique_ptr<DrivePendingFile> made = DriveOf(target.drive).CreatePending(target.directory, file->Permissions(), error);
    if (!made) return Failed(error);
    if ((error = made->CopyFrom(*file, size, LookBetweenPieces))) return Failed(error);
    DriveStamp stamp{DosNowSeconds(), 0};
    if (forMove && (error = file->Modified(stamp))) return Failed(error);
    made->Stamp(stamp);
    std::string placedName = placement.hostName;
    error = made->Place(placedName, forMove);
    if (NameRefused(error) && !placement.dosForm.empty()) {
        placedName = placement.dosForm;
        error = made->Place(placedName, forMove);
    }
    const bool notDurable = error == kDriveNamedNotDurable;
    if (error && !notDurable) return Failed(error);
    if (uint16_t named = Named(placement, placedName)) return named;
    if (Charged(target.drive)) diskFreeBytes -= static_cast<int64_t>(size);
    // A move's source goes only once its copy is sure to be on the storage.
    if (notDurable && forMove) return Fail(error::AccessDenied, "copied, but the source stays (" + Words(EIO) + ")");
    return 0;
}

// Where a rename cannot be made, the file is copied instead: across file
// systems and kinds of storage, where the call or the name is not taken, and
// where the source's folder may not change (the copy is made where the
// target takes it, and the source stays, as after a copy and a failed
// delete).
bool CopyInstead(int error) {
    return error == EXDEV || error == EROFS || error == EACCES || error == EPERM || error == EMLINK ||
           error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP || NameRefused(error);
}

}  // namespace
}  // namespace dos

uint16_t DosCopyFile(std::string_view source, std::string_view target) {
    dos::failureReason.clear();
    dos::Placement placement;
    if (uint16_t code = dos::Plan(source, target, placement)) return code;
    uint64_t size = 0;
    std::unique_ptr<DriveFile> file;
    return dos::CopyWhole(placement, false, size, file);
}

uint16_t DosMoveFile(std::string_view source, std::string_view target) {
    dos::failureReason.clear();
    if (!Config().storageMoves) return dos::kInvalidFunction;
    dos::Placement placement;
    if (uint16_t code = dos::Plan(source, target, placement)) return code;
    const dos::Existing& from = placement.source;
    const dos::Location& to = placement.target;
    DriveBackend& targetStorage = dos::DriveOf(to.drive);
    std::string placedName = placement.hostName;
    int error = from.Storage().Rename(from.location.directory, from.hostName, targetStorage, to.directory, placedName);
    if (dos::NameRefused(error) && !placement.dosForm.empty()) {
        placedName = placement.dosForm;
        error = from.Storage().Rename(from.location.directory, from.hostName, targetStorage, to.directory, placedName);
    }
    if (error == 0) {
        if (placedName == placement.dosForm) dos::GiveCreatedName(to.drive, to.directory, placedName, to.name);
        dos::InvalidateListings();
        return 0;
    }
    if (!dos::CopyInstead(error)) return dos::Failed(error);
    uint64_t size = 0;
    std::unique_ptr<DriveFile> file;
    if (uint16_t code = dos::CopyWhole(placement, true, size, file)) return code;
    // The source goes only now that its copy is whole, and only while its
    // name still leads to the file that was copied. Its read-only attribute
    // is no bar, as it is none to a rename.
    error = dos::DriveRefusesWrites(from.location.drive)
                ? EROFS
                : from.Storage().Remove(from.location.directory, from.hostName, file.get());
    dos::InvalidateListings();
    if (error) return dos::Fail(dos::error::AccessDenied, "copied, but the source stays (" + dos::Words(error) + ")");
    dos::GiveBackSpace(from.location.drive, static_cast<int64_t>(size));
    return 0;
}

std::string DosFailureReason() { return dos::failureReason; }

}  // namespace pc
