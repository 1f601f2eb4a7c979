// What the collection export says about a piece: its SAUCE record, its
// content hash, its format by name, and the index line (JSON) that holds
// them, written and read back; the stable hash that shards a collection;
// the output names made safe to create.
#pragma once

#include <time.h>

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

// The ending of a piece's name as the export is given it (letters and
// digits after the last dot of the last component, at most 8, in capitals):
// the same bytes are drawn alike only under the same ending.
std::string PieceEnding(std::string_view name);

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

// A file's modification time as the index writes it, UTC to the
// nanosecond: "2024-03-07T12:00:00.000000000Z".
std::string TimeStamp(const struct timespec& time);

// What the pictures are drawn with: a picture made with other settings, or
// by another version, is drawn again.
struct ExportSettings {
    std::string version;
    bool nineDot = false;
    bool followSauce = false;
    bool blink = false;
    int columns = 0;     // --columns; 0: the piece's own
    std::string ice;     // "on", "off" (--ice, --no-ice), or empty: the piece's own
    std::string font;    // --font; empty: the piece's own
    bool aspect = false; // --aspect
    int thumbnails = 0;  // 0: none
    bool operator==(const ExportSettings&) const = default;
};

// An output as a line finds it on disk: a run takes the file there for the
// one the line names while its size and time are the same.
struct FileStamp {
    uint64_t size = 0;
    std::string modified;
    bool operator==(const FileStamp&) const = default;
};

// The index line of one piece (without the newline).
struct PieceRecord {
    std::string source;            // the input's name and the path below it, as bytes
    std::optional<std::string> member;  // the path in the pack, decoded
    std::string memberStored;      // the member's name as the pack stores it, when other than member
    std::string format;
    // Done, failed, or neither: gone, a piece of an earlier run that the
    // walk no longer finds, its outputs still there.
    bool done = false;
    bool gone = false;
    std::string reason;            // why it failed
    std::optional<uint64_t> size;  // once read
    // A file's modification time and the time its inode last changed
    // (which no copy sets back); for a member, its pack's, with the pack's
    // size: what a later run compares before it reads the piece again.
    std::string modified, changed;
    std::optional<uint64_t> packSize;
    std::string sha256;
    std::optional<ExportSettings> settings;  // a piece drawn
    std::optional<SauceFields> sauce;
    int columns = 0, lines = 0, width = 0, height = 0;
    uint32_t cutAfterLine = 0;     // 0: drawn whole
    // The piece redraws what it drew (an ansimation); its picture is its
    // last screen.
    bool animated = false;
    // The outputs; for a piece that failed, those an earlier drawing left.
    std::string picture, thumbnail;
    std::optional<FileStamp> pictureFile, thumbnailFile;
    std::string sameAs;            // the picture this one's is, drawn once
};
std::string IndexLine(const PieceRecord& record);
// Takes what a drawing gave (its size, cut and motion) from the record of
// the same picture.
void TakeDrawingFacts(PieceRecord& record, const PieceRecord& drawn);
// Reads a line IndexLine wrote; false for anything else (a line cut short
// by a crash, another program's).
bool ReadIndexLine(std::string_view line, PieceRecord& record);

// Who a piece is, whatever its line says: its source's bytes and its
// member's path.
std::string PieceIdentity(std::string_view source, const std::optional<std::string>& member);
// The pieces drawn alike: the same bytes under the same ending.
std::string DrawingKey(std::string_view sha256, std::string_view ending);

}  // namespace px
