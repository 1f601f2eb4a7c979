/*
 * Makes a host path canonical, then tries the drives in letter order, translating the part below a
 * drive's root one component at a time through the directory listings. The first drive that lists
 * every component gives the result.
 */
#include "platform/dos_host_paths.h"

#include <system_error>

#include "platform/dos_drives.h"

namespace pc {

namespace fs = std::filesystem;

std::string DosPathOfHostPath(const fs::path& hostPath) {
    std::error_code error;
    // The drive roots are canonical: so is the directory looked for, while
    // the last component stays as given (it may be a link inside the drive).
    const fs::path absolute = fs::absolute(hostPath, error).lexically_normal();
    // A path that ends in a separator, such as "art/", keeps an empty filename after normalising
    // and gives "".
    if (error || absolute.filename().empty()) return {};
    const fs::path directory = fs::canonical(absolute.parent_path(), error);
    if (error) return {};
    const fs::path target = directory / absolute.filename();
    for (int drive = 0; drive < 26; ++drive) {
        if (!dos::DrivePresent(drive)) continue;
        const std::string hostRoot = dos::DriveOf(drive).HostRoot();
        if (hostRoot.empty()) continue;
        const fs::path root = hostRoot;
        const fs::path relative = target.lexically_relative(root);
        // With root /srv/c, /srv/d/x becomes ../d/x and is outside; the root itself becomes ".".
        if (relative.empty() || *relative.begin() == "..") continue;
        std::string dosPath = std::string(1, static_cast<char>('A' + drive)) + ":";
        DrivePath directory;
        bool found = true;
        for (const fs::path& component : relative) {
            if (component == ".") continue;
            bool listed = false;
            for (const dos::DirEntry& entry : dos::ListDirectory(drive, directory)) {
                if (entry.hostName != component.string()) continue;
                dosPath += "\\" + entry.dosName;
                listed = true;
                break;
            }
            if (!listed) {
                found = false;
                break;
            }
            // The next listing is looked up by host names, not DOS names.
            directory.push_back(component.string());
        }
        // A later drive whose root also contains the target may still list it.
        if (!found) continue;
        // Only a drive's root leaves the bare "C:".
        if (dosPath.size() == 2) dosPath += "\\";
        return dosPath;
    }
    return {};
}

}  // namespace pc
