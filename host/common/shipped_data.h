// Where a program finds the data file it ships with: beside its executable
// (the build tree) or in the data folder of an installation, found from the
// executable's own place so that an installation may be moved.
#pragma once

#include <filesystem>
#include <string_view>

namespace host {

// The folder that holds fileName, or "" when neither place does.
std::filesystem::path ShippedDataDirectory(std::string_view fileName);

}  // namespace host
