// Art packs as drives in the web build: the browser build has no archive
// library, so a drive given as an archive is refused with a message; the
// page reads a dropped or picked pack into drive C: itself (page/pembrix.js).
#include "host/packs/archive_drive.h"

#include <filesystem>

namespace host {

bool IsArchiveFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

ArchiveDrives::~ArchiveDrives() = default;

bool ArchiveDrives::Mount(pc::MachineConfig& machine, const std::string&, bool, std::string& error) {
    std::vector<std::string> paths = {machine.rootDirectory};
    for (const auto& drive : machine.extraDrives) paths.push_back(drive.second);
    for (const std::string& path : paths) {
        if (IsArchiveFile(path)) {
            error = path + ": archives are not read as drives here; drop the pack on the page";
            return false;
        }
    }
    return true;
}

void ArchiveDrives::TellLateNotes() {}

}  // namespace host
