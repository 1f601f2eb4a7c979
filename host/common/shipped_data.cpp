/*
 * Locates the executable through /proc/self/exe and returns the first of two folders that holds
 * the file, its own before the installed one.
 */
#include "host/common/shipped_data.h"

#include <system_error>

#ifndef PEMBRIX_DATA_FROM_BIN
#define PEMBRIX_DATA_FROM_BIN "../share/pembrix"
#endif

namespace host {

namespace fs = std::filesystem;

fs::path ShippedDataDirectory(std::string_view fileName) {
    std::error_code error;
    const fs::path executable = fs::read_symlink("/proc/self/exe", error);
    if (error) return {};
    const fs::path besideExecutable = executable.parent_path();
    // Normalizing removes the "..": with the default, /opt/bin gives /opt/share/pembrix.
    for (const fs::path& folder : {besideExecutable, (besideExecutable / PEMBRIX_DATA_FROM_BIN).lexically_normal()}) {
        if (fs::is_regular_file(folder / fileName, error)) return folder;
    }
    return {};
}

}  // namespace host
