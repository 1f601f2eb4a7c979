// ZIP archives made in a test with libzip: members added as text, stored or
// deflated, optionally encrypted; and the byte patches that damage a
// member's data or give it an unknown packing method.
#pragma once

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace archive_test {

struct MemberSpec {
    std::string name;
    std::string content;
    bool stored = false;
    bool encrypted = false;
    bool cp437Name = false;  // the name's bytes in code page 437, not flagged UTF-8
};

// Writes an archive of the members; a name ending in "/" is a folder.
inline bool WriteZip(const std::filesystem::path& path, const std::vector<MemberSpec>& members) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr) return false;
    for (const MemberSpec& member : members) {
        zip_int64_t index = -1;
        if (member.name.ends_with('/')) {
            index = zip_dir_add(archive, member.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(archive, member.content.data(), member.content.size(), 0);
            const zip_flags_t coding = member.cp437Name ? ZIP_FL_ENC_CP437 : ZIP_FL_ENC_UTF_8;
            index = zip_file_add(archive, member.name.c_str(), source, coding | ZIP_FL_OVERWRITE);
            if (index < 0) zip_source_free(source);
        }
        if (index < 0) {
            zip_discard(archive);
            return false;
        }
        const auto at = static_cast<zip_uint64_t>(index);
        if (member.stored) zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
        if (member.encrypted && zip_file_set_encryption(archive, at, ZIP_EM_AES_256, "secret") != 0) {
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Flips one byte in the middle of the first occurrence of text (a stored
// member's data): its check sum no longer matches.
inline bool DamageData(const std::filesystem::path& path, const std::string& text) {
    std::string bytes = ReadBytes(path);
    const size_t at = bytes.find(text);
    if (at == std::string::npos) return false;
    bytes[at + text.size() / 2] ^= 0x5A;
    WriteBytes(path, bytes);
    return true;
}

// Gives the member of that name the packing method 80 in its local and
// central headers, a number no packing method has.
inline bool SetUnknownMethod(const std::filesystem::path& path, const std::string& name) {
    std::string bytes = ReadBytes(path);
    int patched = 0;
    for (size_t at = bytes.find(name); at != std::string::npos; at = bytes.find(name, at + 1)) {
        if (at >= 30 && bytes.compare(at - 30, 4, "PK\x03\x04") == 0) {
            bytes[at - 30 + 8] = 0x50;
            ++patched;
        } else if (at >= 46 && bytes.compare(at - 46, 4, "PK\x01\x02") == 0) {
            bytes[at - 46 + 10] = 0x50;
            ++patched;
        }
    }
    WriteBytes(path, bytes);
    return patched == 2;
}

}  // namespace archive_test
