// Reading screen sources: UTF-8 to code page 437, the three blocks to cells.
#include "tools/screen_source.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

#include "platform/cp437.h"

namespace screen_source {

namespace fs = std::filesystem;

namespace {

constexpr int kScreenColumns = 80;

// Returns -1 for anything but a hex digit, so that the caller can report the file, line and
// column.
int HexDigit(char32_t c) {
    if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
    if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
    if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
    return -1;
}

// The map is built on the first call and kept. Since emplace leaves an existing key alone,
// printable ASCII goes in first and keeps its own byte values; in the second loop the lowest byte
// wins when two share a code point.
const std::unordered_map<char32_t, uint8_t>& Cp437Bytes() {
    static const std::unordered_map<char32_t, uint8_t> bytes = [] {
        std::unordered_map<char32_t, uint8_t> map;
        for (int b = 0x20; b < 0x7F; ++b) map.emplace(static_cast<char32_t>(b), static_cast<uint8_t>(b));
        for (int b = 0; b < 256; ++b) map.emplace(pc::Cp437ToUnicode(static_cast<uint8_t>(b)), static_cast<uint8_t>(b));
        return map;
    }();
    return bytes;
}

}  // namespace

// Never returns. Callers rely on the throw and go on to use the checked value without another
// test. Line numbers count from 1; a line of 0 leaves the number out, for errors that concern the
// whole file.
void Refuse(const fs::path& file, std::size_t line, const std::string& what) {
    std::ostringstream message;
    message << file.string();
    if (line > 0) message << ':' << line;
    message << ": " << what;
    throw SourceError(message.str());
}

std::string ReadWholeFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Refuse(file, 0, "cannot be read");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::string current;
    for (char c : text) {
        if (c == '\n') {
            if (!current.empty() && current.back() == '\r') current.pop_back();
            lines.push_back(current);
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    // Text after the last line feed still counts as a line, but a closing line feed adds no empty
    // one: "a\n" gives one line, "a\n\n" gives two.
    if (!current.empty()) lines.push_back(current);
    return lines;
}

std::u32string DecodeUtf8(const std::string& bytes, const fs::path& file, std::size_t line) {
    std::u32string out;
    std::size_t i = 0;
    while (i < bytes.size()) {
        const uint8_t lead = static_cast<uint8_t>(bytes[i]);
        int extra = 0;
        char32_t value = 0;
        if (lead < 0x80) {
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            extra = 1;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2;
            value = lead & 0x0F;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3;
            value = lead & 0x07;
        } else {
            Refuse(file, line, "is not valid UTF-8");
        }
        // The last continuation byte sits at i + extra and must lie inside the string, or the loop
        // below would read past its end.
        if (i + extra >= bytes.size() && extra > 0) {
            Refuse(file, line, "ends inside a UTF-8 character");
        }
        for (int k = 1; k <= extra; ++k) {
            const uint8_t next = static_cast<uint8_t>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) Refuse(file, line, "is not valid UTF-8");
            // Each continuation byte adds six bits: E2 96 88 starts as 0x2, becomes 0x96 and then
            // 0x2588, one character from three bytes.
            value = value << 6 | (next & 0x3F);
        }
        out.push_back(value);
        i += extra + 1;
    }
    return out;
}

uint8_t ToCp437(char32_t c, const fs::path& file, std::size_t line) {
    const auto& bytes = Cp437Bytes();
    const auto found = bytes.find(c);
    if (found == bytes.end()) {
        char code[16] = {};
        std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
        Refuse(file, line, std::string("character ") + code + " has no code page 437 form");
    }
    return found->second;
}

// Returns rows * 160 bytes, character then attribute for each cell, row by row. Blank lines and
// lines starting with # are skipped only ahead of the first block; between blocks they are
// refused, since the next name must follow at once.
std::vector<uint8_t> ReadScreenCells(const fs::path& file, int rows) {
    const auto lines = SplitLines(ReadWholeFile(file));
    std::size_t at = 0;
    while (at < lines.size() && (lines[at].empty() || lines[at][0] == '#')) ++at;

    // One block: its name line, then a line of 80 values per row.
    auto block = [&](const char* name) {
        // The lambda moves the shared index at past its block, so the calls must follow the order
        // of the blocks in the file.
        if (at >= lines.size() || lines[at] != name) {
            Refuse(file, at + 1, std::string("expected a line holding only \"") + name + "\"");
        }
        ++at;
        std::vector<std::u32string> values;
        for (int r = 0; r < rows; ++r, ++at) {
            if (at >= lines.size()) Refuse(file, at + 1, std::string(name) + " block ends early");
            values.push_back(DecodeUtf8(lines[at], file, at + 1));
            // The width is counted in decoded characters, not bytes. This check also makes the
            // indexing by column below valid for all three blocks.
            if (values.back().size() != kScreenColumns) {
                Refuse(file, at + 1, "row has " + std::to_string(values.back().size()) +
                                         " characters, expected 80");
            }
        }
        return values;
    };
    const std::size_t charsStart = at + 2;
    const auto chars = block("chars:");
    const std::size_t fgStart = at + 2;
    const auto fg = block("fg:");
    const std::size_t bgStart = at + 2;
    const auto bg = block("bg:");
    for (; at < lines.size(); ++at) {
        if (!lines[at].empty()) Refuse(file, at + 1, "text after the bg: block");
    }

    std::vector<uint8_t> cells(static_cast<std::size_t>(rows) * kScreenColumns * 2);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < kScreenColumns; ++c) {
            const int foreground = HexDigit(fg[r][c]);
            const int background = HexDigit(bg[r][c]);
            if (foreground < 0) Refuse(file, fgStart + r, "not a hex digit in column " + std::to_string(c + 1));
            if (background < 0) Refuse(file, bgStart + r, "not a hex digit in column " + std::to_string(c + 1));
            // Bit 3 of the background digit moves to bit 7 of the attribute, and the low three
            // bits go to bits 4 to 6. Background 9 with foreground E gives 0x80 | 0x10 | 0x0E =
            // 0x9E.
            const int blink = background >= 8 ? 0x80 : 0;
            cells[r * 160 + c * 2] = ToCp437(chars[r][c], file, charsStart + r);
            cells[r * 160 + c * 2 + 1] =
                static_cast<uint8_t>(blink | (background & 7) << 4 | foreground);
        }
    }
    return cells;
}

// Starts a new line before every sixteenth byte, the first included, and leaves a comma after the
// last one, which a C++ initializer list allows. An empty span adds nothing.
void AppendByteList(std::string& out, std::span<const uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i % 16 == 0) out += "\n   ";
        char byte[8] = {};
        std::snprintf(byte, sizeof byte, " 0x%02X,", bytes[i]);
        out += byte;
    }
}

// The bytes go to a .part file beside the target, which is renamed over it only afterwards. When
// the stream reports a failure, the exception comes before the rename and an existing target keeps
// its content. The inner scope closes the stream, and so flushes it, before the rename.
void WriteOutput(const fs::path& file, const std::string& bytes) {
    const fs::path temporary = file.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out) throw std::runtime_error(temporary.string() + ": cannot be written");
    }
    fs::rename(temporary, file);
}

}  // namespace screen_source
