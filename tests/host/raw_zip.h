// ZIP archives written byte by byte, for the pack reader's tests and
// benchmark: every field is the test's to choose (names flagged UTF-8 that
// are not, links, encryption flags, lying sizes, unknown methods), which no
// archiver writes on purpose.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace raw_zip {

struct Member {
    Member(std::string name_, std::string data_, uint16_t method_ = 8, uint16_t flags_ = 0)
        : name(std::move(name_)), data(std::move(data_)), method(method_), flags(flags_) {}
    std::string name;
    std::string data;
    // Deflated with zlib when true and the method is 8.
    uint16_t method = 8;
    uint16_t flags = 0;
    // The Unix mode in the external attributes (0: a DOS member).
    uint32_t unixMode = 0;
    // Packed bytes given as they are (for methods zlib does not write).
    std::optional<std::string> packed;
    // Fields as stored, when they are to lie.
    std::optional<uint32_t> crc;
    std::optional<uint32_t> size;
    // Extra fields, in both headers.
    std::string extra;
    uint16_t dosTime = 0x6000;  // 12:00:00
    uint16_t dosDate = 0x2C2F;  // 2002-01-15
};

inline std::string Deflate(const std::string& data) {
    z_stream stream{};
    deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>((value >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The whole archive's bytes.
inline std::string Build(const std::vector<Member>& members) {
    std::string body, directory;
    for (const Member& member : members) {
        const std::string packed =
            member.packed ? *member.packed : member.method == 8 ? Deflate(member.data) : member.data;
        const uint32_t crc = member.crc.value_or(static_cast<uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(member.data.data()), static_cast<uInt>(member.data.size()))));
        const uint32_t size = member.size.value_or(static_cast<uint32_t>(member.data.size()));
        const auto offset = static_cast<uint32_t>(body.size());
        auto common = [&](std::string& out) {
            Put16(out, member.flags);
            Put16(out, member.method);
            Put16(out, member.dosTime);
            Put16(out, member.dosDate);
            Put32(out, crc);
            Put32(out, static_cast<uint32_t>(packed.size()));
            Put32(out, size);
            Put16(out, static_cast<uint32_t>(member.name.size()));
            Put16(out, static_cast<uint32_t>(member.extra.size()));
        };
        Put32(body, 0x04034b50);
        Put16(body, 20);
        common(body);
        body += member.name;
        body += member.extra;
        body += packed;
        Put32(directory, 0x02014b50);
        Put16(directory, member.unixMode ? 0x0314 : 0x0014);
        Put16(directory, 20);
        common(directory);
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, member.unixMode << 16);
        Put32(directory, offset);
        directory += member.name;
        directory += member.extra;
    }
    std::string archive = body + directory;
    Put32(archive, 0x06054b50);
    Put16(archive, 0);
    Put16(archive, 0);
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put16(archive, static_cast<uint32_t>(members.size()));
    Put32(archive, static_cast<uint32_t>(directory.size()));
    Put32(archive, static_cast<uint32_t>(body.size()));
    Put16(archive, 0);
    return archive;
}

inline void Write(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace raw_zip
