// Builds the ROM font tables of the platform from two PC screen fonts
// (PSF version 1 or 2, uncompressed):
//
//   fontgen FONT8x16.psf FONT8x8.psf OUTPUT.cpp
//
// The 8x16 font is taken glyph by glyph in its own order, which must be
// code page 437. The 8x8 font is mapped through its Unicode table onto code
// page 437. A glyph counts for a character only when the character is the
// first code point the table gives for it: later ones are stand-ins (a
// single-line corner for a double-line one, an arrow for a triangle). The
// characters without a glyph of their own stay empty and are listed in
// kMissing8x8; the platform draws them itself.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "platform/cp437.h"

namespace {

struct PsfFont {
    int glyphCount = 0;
    int bytesPerGlyph = 0;
    int width = 8;
    int height = 0;
    std::vector<uint8_t> glyphs;
    // Code point -> glyph, for code points that come first in their glyph's
    // entry of the Unicode table.
    std::map<char32_t, int> glyphOfCodePoint;
};

uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

bool Fail(const std::string& message) {
    std::fprintf(stderr, "fontgen: %s\n", message.c_str());
    return false;
}

// Reads one UTF-8 sequence at b[at], advancing at.
char32_t NextUtf8(const std::vector<uint8_t>& b, std::size_t& at) {
    const uint8_t lead = b[at++];
    int extra = 0;
    char32_t cp = lead;
    if (lead >= 0xF0) { extra = 3; cp = lead & 0x07; }
    else if (lead >= 0xE0) { extra = 2; cp = lead & 0x0F; }
    else if (lead >= 0xC0) { extra = 1; cp = lead & 0x1F; }
    for (int i = 0; i < extra && at < b.size(); ++i) cp = (cp << 6) | (b[at++] & 0x3F);
    return cp;
}

bool ParsePsf1(const std::vector<uint8_t>& b, PsfFont& font) {
    const uint8_t mode = b[2];
    font.height = b[3];
    font.bytesPerGlyph = b[3];
    font.glyphCount = (mode & 0x01) ? 512 : 256;
    const std::size_t glyphBytes = static_cast<std::size_t>(font.glyphCount) * font.bytesPerGlyph;
    if (b.size() < 4 + glyphBytes) return Fail("psf1 font is cut short");
    font.glyphs.assign(b.begin() + 4, b.begin() + 4 + static_cast<long>(glyphBytes));
    if ((mode & 0x06) == 0) return true;
    std::size_t at = 4 + glyphBytes;
    for (int glyph = 0; glyph < font.glyphCount && at + 1 < b.size(); ++glyph) {
        bool first = true;
        while (at + 1 < b.size()) {
            const uint16_t entry = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
            at += 2;
            if (entry == 0xFFFF) break;
            if (first && entry != 0xFFFE) font.glyphOfCodePoint.emplace(entry, glyph);
            first = false;
        }
    }
    return true;
}

bool ParsePsf2(const std::vector<uint8_t>& b, PsfFont& font) {
    if (b.size() < 32) return Fail("psf2 header is cut short");
    const uint32_t headerSize = Le32(b, 8);
    const uint32_t flags = Le32(b, 12);
    font.glyphCount = static_cast<int>(Le32(b, 16));
    font.bytesPerGlyph = static_cast<int>(Le32(b, 20));
    font.height = static_cast<int>(Le32(b, 24));
    font.width = static_cast<int>(Le32(b, 28));
    const std::size_t glyphBytes = static_cast<std::size_t>(font.glyphCount) * font.bytesPerGlyph;
    if (b.size() < headerSize + glyphBytes) return Fail("psf2 font is cut short");
    font.glyphs.assign(b.begin() + headerSize, b.begin() + headerSize + static_cast<long>(glyphBytes));
    if ((flags & 1) == 0) return true;
    std::size_t at = headerSize + glyphBytes;
    for (int glyph = 0; glyph < font.glyphCount && at < b.size(); ++glyph) {
        bool first = true;
        while (at < b.size()) {
            if (b[at] == 0xFF) { ++at; break; }
            if (b[at] == 0xFE) { ++at; first = false; continue; }
            const char32_t cp = NextUtf8(b, at);
            if (first) font.glyphOfCodePoint.emplace(cp, glyph);
            first = false;
        }
    }
    return true;
}

bool ReadPsf(const char* path, PsfFont& font) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail(std::string("cannot open ") + path);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) return ParsePsf1(b, font);
    if (b.size() >= 4 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86) {
        return ParsePsf2(b, font);
    }
    return Fail(std::string(path) + " is not a PSF font");
}

void WriteTable(std::ofstream& out, const char* name, const std::vector<uint8_t>& bytes) {
    out << "const std::array<uint8_t, " << bytes.size() << "> " << name << " = {\n";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
        out << (i % 16 == 0 ? "    " : " ") << hex << (i % 16 == 15 ? "\n" : "");
    }
    out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fontgen FONT8x16.psf FONT8x8.psf OUTPUT.cpp\n");
        return 2;
    }
    PsfFont font16;
    PsfFont font8;
    if (!ReadPsf(argv[1], font16) || !ReadPsf(argv[2], font8)) return 1;
    if (font16.width != 8 || font16.bytesPerGlyph != 16 || font16.glyphCount < 256) {
        Fail("the 8x16 font must hold 256 glyphs of 8x16 pixels");
        return 1;
    }
    if (font8.width != 8 || font8.bytesPerGlyph != 8 || font8.glyphOfCodePoint.empty()) {
        Fail("the 8x8 font must hold 8x8 glyphs and a Unicode table");
        return 1;
    }

    const std::vector<uint8_t> rom16(font16.glyphs.begin(), font16.glyphs.begin() + 256 * 16);
    std::vector<uint8_t> rom8(256 * 8, 0);
    std::vector<uint8_t> missing(256, 0);
    int missingCount = 0;
    for (int c = 0; c < 256; ++c) {
        const auto found = font8.glyphOfCodePoint.find(pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
        if (found == font8.glyphOfCodePoint.end()) {
            missing[c] = 1;
            ++missingCount;
            continue;
        }
        for (int row = 0; row < 8; ++row) rom8[c * 8 + row] = font8.glyphs[found->second * 8 + row];
    }
    // A font that is not a PC font at all would leave most characters empty.
    if (missingCount > 64) {
        Fail("the 8x8 font lacks " + std::to_string(missingCount) + " characters of code page 437");
        return 1;
    }

    std::ofstream out(argv[3]);
    out << "// Generated by tools/fontgen from the system's console fonts.\n"
           "#include \"platform/font_data.h\"\n\n"
           "namespace pc::fontdata {\n\n";
    WriteTable(out, "kRom8x16", rom16);
    WriteTable(out, "kRom8x8", rom8);
    WriteTable(out, "kMissing8x8", missing);
    out << "}  // namespace pc::fontdata\n";
    return out ? 0 : 1;
}
