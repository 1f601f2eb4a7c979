// DOS drives (A: to Z:) over their storage (platform/drive.h: host folders,
// packs, the private scratch drive), the current drive and the current
// directory of each drive (AH=0Eh, 19h, 3Bh, 47h), and the resolution of DOS
// paths to the drives' directories.
//
// A path is "[D:][\]COMPONENT\COMPONENT...", "\" or "/" between components,
// case-insensitive, ended by its first zero byte. Without a leading separator
// it starts at the drive's current directory. "." and ".." are taken out
// before anything is looked up, as DOS canonicalises a path; ".." at the root
// stays at the root, so no path leaves its drive. Limits as
// DOS's: 127 characters for the path given and 63 for a directory (so that a
// whole path such as "C:\ART\X.ANS" stays within 79); beyond them error 3.
#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

#include "platform/dos.h"
#include "platform/dos_drives.h"

namespace pc::dos {
namespace {

namespace fs = std::filesystem;

constexpr size_t kMaxPathArgument = 127;
constexpr size_t kMaxDirectory = 63;

struct Drive {
    std::shared_ptr<DriveBackend> storage;
    std::vector<std::string> directory;
};
std::array<Drive, 26> drives;
int currentDrive = 2;
int scratchDrive = -1;

std::string_view Terminated(std::string_view path) { return path.substr(0, path.find('\0')); }

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

size_t JoinedLength(const std::vector<std::string>& components) {
    size_t length = 0;
    for (const std::string& component : components) length += component.size() + 1;
    return length == 0 ? 0 : length - 1;
}

// Splits a path into its drive and the canonical list of its components;
// the components of a relative path follow the drive's current directory.
uint16_t SplitPath(std::string_view path, int& drive, std::vector<std::string>& components) {
    path = Terminated(path);
    if (path.size() > kMaxPathArgument) return error::PathNotFound;
    drive = currentDrive;
    if (path.size() >= 2 && path[1] == ':') {
        char letter = path[0];
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
        if (letter < 'A' || letter > 'Z' || !drives[letter - 'A'].storage) return error::PathNotFound;
        drive = letter - 'A';
        path.remove_prefix(2);
    }
    components.clear();
    if (path.empty() || !IsSeparator(path.front())) components = drives[drive].directory;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end])) ++end;
        std::string_view component = path.substr(start, end - start);
        if (component == "..") {
            if (!components.empty()) components.pop_back();
        } else if (!component.empty() && component != ".") {
            components.emplace_back(component);
        }
        start = end + 1;
    }
    return 0;
}

// Walks the directory components from the drive's root, replacing each by
// the 8.3 name of the entry it found; directory gets their host names.
uint16_t WalkDirectories(int drive, std::vector<std::string>& components, DrivePath& directory) {
    directory.clear();
    for (std::string& component : components) {
        std::string dosName;
        if (!NormaliseDosName(component, false, dosName)) return error::PathNotFound;
        std::string hostName = FindHostName(drive, directory, dosName);
        if (hostName.empty() || !StatEntry(drive, directory, hostName).directory) return error::PathNotFound;
        directory.push_back(std::move(hostName));
        component = dosName;
    }
    if (JoinedLength(components) > kMaxDirectory) return error::PathNotFound;
    return 0;
}

// A long name as the host may hold it: no separators, no control
// characters, not "." or "..", and no leading dot (that would hide it).
bool ValidLongName(std::string_view name) {
    if (name.empty() || name.size() > 255 || name.front() == '.') return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        unsigned char byte = static_cast<unsigned char>(c);
        return byte < 0x20 || c == '\\' || c == '/' || c == ':' || byte == 0x7F;
    });
}

}  // namespace

void ResetDrives(const MachineConfig& config) {
    drives = {};
    auto index = [](char letter) {
        if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
        return (letter < 'A' || letter > 'Z') ? -1 : letter - 'A';
    };
    auto attachFolder = [&config, &index](char letter, const std::string& directory) {
        int drive = index(letter);
        if (drive < 0) return;
        std::error_code error;
        fs::path root = fs::canonical(directory, error);
        if (error) root = fs::absolute(directory, error);
        bool readOnly = config.readOnlyDrives.find(static_cast<char>('A' + drive)) != std::string::npos;
        drives[drive] = Drive{HostFolderDrive(root.string(), readOnly), {}};
    };
    attachFolder('C', config.rootDirectory);
    for (const auto& [letter, directory] : config.extraDrives) attachFolder(letter, directory);
    for (const auto& [letter, storage] : config.storageDrives) {
        int drive = index(letter);
        if (drive >= 0 && storage) drives[drive] = Drive{storage, {}};
    }
    // The scratch drive takes the last letter nothing else has.
    scratchDrive = -1;
    if (config.privateScratch) {
        for (int drive = 25; drive >= 3 && scratchDrive < 0; --drive) {
            if (drives[drive].storage) continue;
            drives[drive] = Drive{MemoryDrive(), {}};
            scratchDrive = drive;
        }
    }
    currentDrive = 2;
    ForgetNames();

    int drive = 2;
    std::vector<std::string> components;
    if (ResolveDirectory(config.startDirectory, drive, components) == 0) {
        currentDrive = drive;
        drives[drive].directory = components;
    }
}

bool DrivePresent(int drive) { return drive >= 0 && drive < 26 && drives[drive].storage != nullptr; }
DriveBackend& DriveOf(int drive) { return *drives[drive].storage; }
int ScratchDriveIndex() { return scratchDrive; }
int CurrentDriveIndex() { return currentDrive; }
void SetCurrentDriveIndex(int drive) { currentDrive = drive; }
const std::vector<std::string>& CurrentDirectoryOf(int drive) { return drives[drive].directory; }
void SetDriveDirectory(int drive, std::vector<std::string> components) {
    drives[drive].directory = std::move(components);
}

uint16_t ResolveDirectory(std::string_view path, int& drive, std::vector<std::string>& components) {
    if (Terminated(path).empty()) return error::PathNotFound;
    if (uint16_t error = SplitPath(path, drive, components)) return error;
    DrivePath directory;
    return WalkDirectories(drive, components, directory);
}

Location ResolveParent(std::string_view path, LastComponent form) {
    Location result;
    std::string_view terminated = Terminated(path);
    std::vector<std::string> components;
    if (terminated.empty() || IsSeparator(terminated.back())) {
        result.error = error::FileNotFound;
        return result;
    }
    std::string_view last = terminated.substr(terminated.find_last_of("\\/:") + 1);
    if (last.empty() || last == "." || last == "..") {
        result.error = error::FileNotFound;
        return result;
    }
    if ((result.error = SplitPath(terminated, result.drive, components))) return result;
    components.pop_back();
    if ((result.error = WalkDirectories(result.drive, components, result.directory))) return result;
    if (form == LastComponent::LongName) {
        if (ValidLongName(last)) result.name = last;
        else result.error = error::FileNotFound;
        return result;
    }
    if (!NormaliseDosName(last, form == LastComponent::Mask, result.name)) result.error = error::FileNotFound;
    return result;
}

}  // namespace pc::dos

namespace pc {

uint8_t DosCurrentDrive() { return static_cast<uint8_t>(dos::CurrentDriveIndex()); }

uint16_t DosSetCurrentDrive(uint8_t drive) {
    if (!dos::DrivePresent(drive)) return dos::error::InvalidDrive;
    dos::SetCurrentDriveIndex(drive);
    return 0;
}

DosResult DosCurrentDirectory(uint8_t drive, std::string& directory) {
    int index = drive == 0 ? dos::CurrentDriveIndex() : drive - 1;
    if (!dos::DrivePresent(index)) return DosResult{0, dos::error::InvalidDrive};
    directory.clear();
    for (const std::string& component : dos::CurrentDirectoryOf(index)) {
        if (!directory.empty()) directory += '\\';
        directory += component;
    }
    return {};
}

std::string DosScratchDirectory() {
    const int drive = dos::ScratchDriveIndex();
    if (drive < 0) return {};
    return std::string(1, static_cast<char>('A' + drive)) + ":\\";
}

uint16_t DosChangeDirectory(std::string_view path) {
    int drive = 0;
    std::vector<std::string> components;
    if (uint16_t error = dos::ResolveDirectory(path, drive, components)) return error;
    dos::SetDriveDirectory(drive, std::move(components));
    return 0;
}

}  // namespace pc
