// The art-pack mount on any bytes: the input is unpacked as an archive into
// a fresh folder. Whatever the archive says, nothing may land outside that
// folder, nothing but plain files and folders may come out, and a refused
// archive leaves the folder empty.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "host/common/archive_drive.h"

namespace {

namespace fs = std::filesystem;

fs::path top;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "zip_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    top = pattern;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path archive = top / "pack.zip";
    const fs::path folder = top / "out";
    std::ofstream(archive, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
    fs::create_directories(folder);
    const host::UnpackResult result = host::UnpackArchive(archive.string(), folder);
    for (const auto& entry : fs::directory_iterator(top))
        if (entry.path() != archive && entry.path() != folder) std::abort();
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        struct stat info {};
        if (lstat(entry.path().c_str(), &info) != 0) std::abort();
        if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) std::abort();
    }
    if (!result.ok && !fs::is_empty(folder)) std::abort();
    fs::remove_all(folder);
    return 0;
}
