// The pack harnesses' one check: any bytes, written as a pack under each of
// the names given (the content decides the kind, the name when it shows
// none), either are refused with a message or open as a pack whose every
// member shown has a path of components inside the pack, and whose members
// read give back no more than the limits allow and exactly what the
// directory claims.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string_view>

#include "host/packs/pack_reader.h"

namespace fuzz {

namespace packs {

inline std::filesystem::path& Top() {
    static std::filesystem::path top;
    return top;
}

inline void Check(bool condition) {
    if (!condition) std::abort();
}

inline void CheckPath(std::string_view path) {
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

}  // namespace packs

// A folder of the harness's own, removed at its end.
inline void MakePackFolder(const char* name) {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    packs::Top() = pattern;
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(packs::Top(), ignored);
    });
}

inline void CheckPack(const uint8_t* data, size_t size, std::initializer_list<const char*> names) {
    using packs::Check;
    host::PackLimits limits;
    limits.memberBytes = 1 << 20;
    limits.totalBytes = 4 << 20;
    limits.members = 4096;
    limits.decoderSeconds = 5;
    limits.keptBytes = 2 << 20;
    for (const char* name : names) {
        const std::filesystem::path archive = packs::Top() / name;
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
            packs::CheckPath(member.path);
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
}

}  // namespace fuzz
