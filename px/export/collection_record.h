// What the collection export says about a piece: its SAUCE record, its
// content hash, its format by name, and the index line (JSON) that holds
// them; the stable hash that shards a collection; the output names made
// safe to create.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace px {

// The SAUCE record at the end of a piece (the last 128 bytes, from
// "SAUCE"), its texts in UTF-8 with the padding taken off.
struct SauceFields {
    std::string title, author, group, date, tinfos;
    int version = 0;
    uint32_t fileSize = 0;
    int dataType = 0, fileType = 0;
    int tinfo[4] = {};
    int flags = 0;
    std::vector<std::string> comments;
};
std::optional<SauceFields> ReadSauceFields(const std::vector<uint8_t>& bytes);

// The piece's format from its name's extension ("ansi", "ascii", "bin",
// "xbin", "adf", "idf", "tundra", "pcboard", "avatar", "pcx"); empty when the
// name is no art file's.
std::string FormatOfName(std::string_view name);

// SHA-256 of the bytes as 64 hexadecimal digits, by libcrypto loaded on
// first use; empty when it is not to be had.
std::string Sha256Hex(const std::vector<uint8_t>& bytes);

// FNV-1a, 64 bits, of the source path, a zero byte and the member path: the
// same on every machine for the same collection.
uint64_t PieceHash(std::string_view source, std::string_view member);

// One path component as an output name: bytes that are no UTF-8, control
// characters, "/" and "\" become "_", "", "." and ".." become "_", and the
// name is cut to leave room for the endings the export adds.
std::string SafeComponent(std::string_view name);
// Text that may hold bytes that are no UTF-8, with U+FFFD in their place.
std::string ValidUtf8(std::string_view text);

// The index line of one piece (without the newline).
struct PieceRecord {
    std::string source;            // the input's name and the path below it
    std::optional<std::string> member;
    std::string format;
    bool done = false;
    std::string reason;            // why it failed
    std::optional<uint64_t> size;  // once read
    std::string sha256;
    std::optional<SauceFields> sauce;
    int columns = 0, lines = 0, width = 0, height = 0;
    // The piece redraws what it drew (an ansimation); its picture is its
    // last screen.
    bool animated = false;
    std::string picture, thumbnail;
};
std::string IndexLine(const PieceRecord& record);

}  // namespace px
