// The reports of the file operations a program made for its user, kept for
// the front-end with the host paths of the files named.
#include <vector>

#include "platform/dos_drives.h"
#include "platform/file_reports.h"

namespace pc::dos {
namespace {

std::vector<FileReport> reports;

std::string Joined(const std::string& path, const std::string& name) {
    return path.ends_with('/') ? path + name : path + "/" + name;
}

// The host path of a file's DOS path, or of the folder a DOS path ending in
// a backslash names; the DOS path as given for storage that is no host
// folder and for a folder DOS does not find.
std::string HostPathOf(std::string_view dosPath, bool folder) {
    const std::string given(dosPath.substr(0, dosPath.find('\0')));
    const Location location = ResolveParent(folder ? given + "X" : given, LastComponent::Name);
    if (location.error) return given;
    std::string path = DriveOf(location.drive).HostRoot();
    if (path.empty()) return given;
    for (const std::string& part : location.directory) path = Joined(path, part);
    if (folder) return path;
    const std::string hostName = FindHostName(location.drive, location.directory, location.name);
    return Joined(path, hostName.empty() ? location.name : hostName);
}

}  // namespace

void ResetReports() { reports.clear(); }

}  // namespace pc::dos

namespace pc {

void DosReportOperation(FileOperation operation, std::string_view source, std::string_view targetDirectory,
                        std::string_view failure) {
    FileReport report{operation, {}, {}, std::string(failure)};
    if (!failure.empty()) {
        report.source = dos::HostPathOf(source, false);
        if (!targetDirectory.empty()) report.target = dos::HostPathOf(targetDirectory, true);
    }
    dos::reports.push_back(std::move(report));
}

const std::vector<FileReport>& FileReports() { return dos::reports; }

}  // namespace pc
