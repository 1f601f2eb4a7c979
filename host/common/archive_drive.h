// Art packs (ZIP archives) as read-only drives: the archive's files are
// unpacked into a private temporary folder that the platform serves as a
// drive refusing every write, and the folder goes again when the run ends.
//
// Only plain files and folders come out: a member whose path leads out of the
// archive (".." or an absolute path), an encrypted member, one packed with a
// method the library cannot unpack, one whose data is damaged or that would
// take a file's or folder's place twice is left out, and a note says so.
// Folders and files get the member's time stamp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/machine.h"

namespace host {

// What one unpacking did.
struct UnpackResult {
    // False when the archive could not be read at all; error says why.
    bool ok = false;
    std::string error;
    // One line per member left out, naming it and the reason.
    std::vector<std::string> notes;
    uint32_t files = 0;
};

// Limits against archives that unpack to far more than they hold.
inline constexpr uint64_t kMaxUnpackedBytes = uint64_t{1} << 30;
inline constexpr uint32_t kMaxMembers = 65536;

// Unpacks the archive into an existing, empty folder.
UnpackResult UnpackArchive(const std::string& archive, const std::filesystem::path& folder);

// True when the path names a regular file (not a folder): a drive given as
// one is an archive.
bool IsArchiveFile(const std::string& path);

// The archives of a run mounted as drives; the folders are removed when it
// goes.
class ArchiveDrives {
public:
    ArchiveDrives() = default;
    ArchiveDrives(const ArchiveDrives&) = delete;
    ArchiveDrives& operator=(const ArchiveDrives&) = delete;
    ~ArchiveDrives();

    // Every drive of the machine (C: and the further ones) whose host path
    // is a file is unpacked and becomes a read-only drive on its folder. The
    // notes go to standard error after "program: archive: ". False, with a
    // message, when an archive cannot be read.
    bool Mount(pc::MachineConfig& machine, const std::string& program, std::string& error);

private:
    bool MountOne(std::string& path, char letter, pc::MachineConfig& machine, const std::string& program,
                  std::string& error);
    std::vector<std::filesystem::path> folders_;
};

}  // namespace host
