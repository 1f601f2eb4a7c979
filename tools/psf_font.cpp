// PSF version 1: a 4-byte header, 256 or 512 glyphs of height bytes, then
// for each glyph 16-bit code points up to FFFFh (FFFEh starts a sequence).
// Version 2: a 32-byte header giving the sizes, the glyphs, then for each
// glyph UTF-8 code points up to FFh (FEh starts a sequence).
#include "tools/psf_font.h"

#include <cstdio>
#include <fstream>
#include <iterator>

namespace tools {

namespace {

// Least significant byte first; at + 3 must lie within b. The last byte is widened before its
// shift because 80h or more shifted by 24 doesn't fit an int.
uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Reads one UTF-8 sequence at b[at], advancing at.
char32_t NextUtf8(const std::vector<uint8_t>& b, std::size_t& at) {
    // Read without a check: at must be below b.size(), which ParsePsf2's loop ensures.
    const uint8_t lead = b[at++];
    int extra = 0;
    char32_t cp = lead;
    // The masks strip the length bits of the lead byte, and each further byte adds six bits. E2 94
    // 80 goes 2h, 94h, 2500h.
    if (lead >= 0xF0) { extra = 3; cp = lead & 0x07; }
    else if (lead >= 0xE0) { extra = 2; cp = lead & 0x0F; }
    else if (lead >= 0xC0) { extra = 1; cp = lead & 0x1F; }
    // A sequence cut off by the end of the data yields the bits read so far, and at stops at
    // b.size().
    for (int i = 0; i < extra && at < b.size(); ++i) cp = (cp << 6) | (b[at++] & 0x3F);
    return cp;
}

// The code point as the glyph's own character or as one it stands in for.
void Note(PsfFont& font, char32_t code, int glyph, bool first) {
    // emplace leaves an existing entry alone, so when several glyphs give the same code point, the
    // lowest glyph number keeps it.
    if (first) font.glyphOfCodePoint.emplace(code, glyph);
    else font.standInOfCodePoint.emplace(code, glyph);
}

// ReadPsf has made sure of the four header bytes. Rows are one byte wide in this version, so the
// height is also the number of bytes per glyph.
bool ParsePsf1(const std::string& path, const std::vector<uint8_t>& b, PsfFont& font) {
    const uint8_t mode = b[2];
    font.height = b[3];
    font.bytesPerGlyph = b[3];
    font.glyphCount = (mode & 0x01) ? 512 : 256;
    // 256 glyphs of height 16 take 4096 bytes, which puts the code points at offset 4100.
    const std::size_t glyphBytes = static_cast<std::size_t>(font.glyphCount) * font.bytesPerGlyph;
    if (b.size() < 4 + glyphBytes) return Fail("psf", path + " is cut short");
    font.glyphs.assign(b.begin() + 4, b.begin() + 4 + static_cast<long>(glyphBytes));
    // No Unicode table: the glyphs are read and the code point maps get nothing.
    if ((mode & 0x06) == 0) return true;
    std::size_t at = 4 + glyphBytes;
    for (int glyph = 0; glyph < font.glyphCount && at + 1 < b.size(); ++glyph) {
        bool first = true;
        bool sequence = false;
        while (at + 1 < b.size()) {
            const uint16_t entry = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
            at += 2;
            if (entry == 0xFFFF) break;
            if (entry == 0xFFFE) sequence = true;
            else if (!sequence) Note(font, entry, glyph, first);
            first = false;
        }
    }
    return true;
}

bool ParsePsf2(const std::string& path, const std::vector<uint8_t>& b, PsfFont& font) {
    // Must come before the Le32 calls, the last of which reads bytes 28 to 31.
    if (b.size() < 32) return Fail("psf", path + ": the header is cut short");
    const uint32_t headerSize = Le32(b, 8);
    const uint32_t flags = Le32(b, 12);
    font.glyphCount = static_cast<int>(Le32(b, 16));
    font.bytesPerGlyph = static_cast<int>(Le32(b, 20));
    font.height = static_cast<int>(Le32(b, 24));
    font.width = static_cast<int>(Le32(b, 28));
    const std::size_t glyphBytes = static_cast<std::size_t>(font.glyphCount) * font.bytesPerGlyph;
    if (b.size() < headerSize + glyphBytes) return Fail("psf", path + " is cut short");
    // The glyphs start where the header says it ends, which need not be byte 32.
    font.glyphs.assign(b.begin() + headerSize, b.begin() + headerSize + static_cast<long>(glyphBytes));
    if ((flags & 1) == 0) return true;
    std::size_t at = headerSize + glyphBytes;
    for (int glyph = 0; glyph < font.glyphCount && at < b.size(); ++glyph) {
        bool first = true;
        bool sequence = false;
        while (at < b.size()) {
            // UTF-8 has no bytes FFh and FEh, so both can be tested before a code point is
            // decoded.
            if (b[at] == 0xFF) { ++at; break; }
            if (b[at] == 0xFE) { ++at; sequence = true; first = false; continue; }
            const char32_t cp = NextUtf8(b, at);
            if (!sequence) Note(font, cp, glyph, first);
            first = false;
        }
    }
    return true;
}

}  // namespace

void WriteByteTable(std::ostream& out, const std::string& name, const std::vector<uint8_t>& bytes) {
    out << "const std::array<uint8_t, " << bytes.size() << "> " << name << " = {\n";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X,", bytes[i]);
        out << (i % 16 == 0 ? "    " : " ") << hex << (i % 16 == 15 ? "\n" : "");
    }
    // A full row has ended its own line. With 20 bytes the second row stops after four, and the
    // line is closed here.
    if (bytes.size() % 16 != 0) out << "\n";
    out << "};\n\n";
}

// Returns false so that callers can report and give up in one return statement.
bool Fail(const std::string& tool, const std::string& message) {
    std::fprintf(stderr, "%s: %s\n", tool.c_str(), message.c_str());
    return false;
}

// On false, font may be partly filled: the parsers set its sizes before they find that the glyphs
// are cut short.
bool ReadPsf(const std::string& path, PsfFont& font) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return Fail("psf", "cannot open " + path);
    const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) return ParsePsf1(path, b, font);
    if (b.size() >= 4 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86) return ParsePsf2(path, b, font);
    return Fail("psf", path + " is not a PSF font");
}

}  // namespace tools
