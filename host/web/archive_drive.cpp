// Art packs as drives in the web build: the browser build has no libzip, so
// a drive given as an archive is refused with a message; the page unpacks a
// dropped or picked pack into drive C: itself (page/pembrix.js).
#include "host/common/archive_drive.h"

#include <filesystem>

namespace host {

bool IsArchiveFile(const std::string& path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path, error);
}

UnpackResult UnpackArchive(const std::string&, const std::filesystem::path&) {
    UnpackResult result;
    result.error = "ZIP archives are not unpacked as drives here; drop the pack on the page";
    return result;
}

ArchiveDrives::~ArchiveDrives() = default;

bool ArchiveDrives::Mount(pc::MachineConfig& machine, const std::string&, std::string& error) {
    std::vector<std::string> paths = {machine.rootDirectory};
    for (const auto& drive : machine.extraDrives) paths.push_back(drive.second);
    for (const std::string& path : paths) {
        if (IsArchiveFile(path)) {
            error = path + ": " + UnpackArchive(path, {}).error;
            return false;
        }
    }
    return true;
}

}  // namespace host
