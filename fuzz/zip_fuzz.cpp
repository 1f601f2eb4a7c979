// The pack reader on any bytes, read as a ZIP pack (its directory, or its
// local headers when that is missing) and as the other formats: whatever
// the archive says, every member shown has a path of components inside the
// pack, and a member read gives back no more than the limits allow and
// exactly what the directory claims.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "host/packs/pack_reader.h"

namespace {

namespace fs = std::filesystem;

fs::path top;

void Check(bool condition) {
    if (!condition) std::abort();
}

void CheckPath(std::string_view path) {
    Check(!path.empty() && path.front() != '/' && path.back() != '/');
    for (size_t start = 0; start <= path.size();) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view part = path.substr(start, end - start);
        Check(!part.empty() && part != "." && part != ".." && part.size() <= 255);
        Check(part.find('\\') == std::string_view::npos);
        start = end + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    std::string pattern = (fs::temp_directory_path() / "zip_fuzz_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    top = pattern;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(top, ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    host::PackLimits limits;
    limits.memberBytes = 1 << 20;
    limits.totalBytes = 4 << 20;
    limits.members = 4096;
    // The same bytes as a ZIP, then as whatever else libarchive finds in
    // them.
    for (const char* name : {"pack.zip", "pack.lzh"}) {
        const fs::path archive = top / name;
        std::ofstream(archive, std::ios::binary | std::ios::trunc).write(reinterpret_cast<const char*>(data), size);
        std::string error;
        auto pack = host::Pack::Open(archive.string(), error, limits);
        if (!pack) {
            Check(!error.empty());
            continue;
        }
        Check(pack->Members().size() <= limits.members * 2);
        uint64_t total = 0;
        for (size_t i = 0; i < pack->Members().size(); ++i) {
            const host::PackMember& member = pack->Members()[i];
            CheckPath(member.path);
            if (member.directory) continue;
            std::vector<uint8_t> bytes;
            std::string reason;
            if (pack->Read(i, bytes, reason)) {
                Check((bytes.size() == member.size || member.size == 0) && bytes.size() <= limits.memberBytes);
                total += bytes.size();
            } else {
                Check(bytes.empty() && !reason.empty());
            }
        }
        Check(total <= limits.totalBytes);
        for (const std::string& line : host::LeftOutNotes(pack->LeftOut(), false)) Check(!line.empty());
    }
    return 0;
}
