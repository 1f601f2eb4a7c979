// The way back from a host path to the DOS path that names it, for a
// front-end that is handed a host file and must tell the program its name.
#pragma once

#include <filesystem>
#include <string>

namespace pc {

// The DOS path ("C:\ART\LONGNA~1.ANS") of a host file or directory on one
// of the drives, in the names DOS lists; "" when no drive shows it (outside
// every drive, or an entry DOS does not list, such as a link leading out).
std::string DosPathOfHostPath(const std::filesystem::path& hostPath);

}  // namespace pc
