// SAUCE font names on the console fonts: the IBM names are "IBM VGA" (8x16),
// "IBM VGA50" and "IBM EGA43" (8x8), "IBM EGA" (8x14), each optionally
// followed by a code page. Code page 437 in 8x16 and 8x8 is the ROM's own;
// 437 in 8x14 is a Unicode console font mapped onto the code page; the
// other code pages are the console fonts laid out in that code page.
#include "px/export/export_fonts.h"

#ifndef __EMSCRIPTEN__
#include <zlib.h>
#endif

#include <algorithm>
#include <map>
#include <sstream>

#include "platform/cp437.h"
#include "platform/video.h"

namespace px {

namespace {

#ifndef PEMBRIX_CONSOLE_FONTS
#define PEMBRIX_CONSOLE_FONTS "/usr/share/consolefonts"
#endif

// The page has no console fonts (and no zlib): every name but the ROM's
// falls back there.
bool ReadGzip(const std::string& path, std::vector<uint8_t>& bytes) {
#ifdef __EMSCRIPTEN__
    (void)path;
    (void)bytes;
    return false;
#else
    // gzopen also takes a file that is not compressed and passes its bytes through, so plain PSF
    // files load as well.
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    bytes.clear();
    uint8_t block[16384];
    int got = 0;
    while ((got = gzread(file, block, sizeof block)) > 0) {
        bytes.insert(bytes.end(), block, block + got);
        // Stops once more than 4 MiB are held. got is still positive then, so the cut data counts
        // as read and ParsePsf judges it by its size.
        if (bytes.size() > (1u << 22)) break;
    }
    gzclose(file);
    // A negative got is a read or decompression error: the bytes gathered before it are refused,
    // as is an empty file.
    return got >= 0 && !bytes.empty();
#endif
}

// Filled by ParsePsf. A glyph is height bytes, one a row, so glyph g starts at g * height; glyphOf
// stays empty when the file has no Unicode table.
struct PsfFont {
    int glyphCount = 0;
    int height = 0;
    std::vector<uint8_t> glyphs;
    std::map<char32_t, int> glyphOf;  // first glyph given for a code point
};

// The caller makes sure that four bytes remain at this offset. The top byte is widened before its
// shift, as 0x80 or more shifted by 24 does not fit an int.
uint32_t Le32(const std::vector<uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

// Only fonts eight pixels wide, of at least 256 glyphs.
bool ParsePsf(const std::vector<uint8_t>& b, PsfFont& font) {
    std::size_t tableAt = 0;
    bool table = false;
    bool utf8 = false;
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        font.glyphCount = (b[2] & 1) ? 512 : 256;
        font.height = b[3];
        table = (b[2] & 2) != 0;
        // 256 glyphs of 16 rows take 4096 bytes, so after the four-byte header a table would start
        // at byte 4100.
        const std::size_t bytes = static_cast<std::size_t>(font.glyphCount) * font.height;
        if (b.size() < 4 + bytes) return false;
        font.glyphs.assign(b.begin() + 4, b.begin() + 4 + static_cast<std::ptrdiff_t>(bytes));
        tableAt = 4 + bytes;
    } else if (b.size() >= 32 && Le32(b, 0) == 0x864AB572) {
        const uint32_t header = Le32(b, 8);
        table = (Le32(b, 12) & 1) != 0;
        font.glyphCount = static_cast<int>(Le32(b, 16));
        const uint32_t perGlyph = Le32(b, 20);
        font.height = static_cast<int>(Le32(b, 24));
        if (Le32(b, 28) != 8 || perGlyph != static_cast<uint32_t>(font.height) || font.glyphCount > 4096) return false;
        const std::size_t bytes = static_cast<std::size_t>(font.glyphCount) * perGlyph;
        // header is compared first, so that the subtraction cannot wrap below zero.
        if (header > b.size() || b.size() - header < bytes) return false;
        font.glyphs.assign(b.begin() + header, b.begin() + static_cast<std::ptrdiff_t>(header + bytes));
        tableAt = header + bytes;
        utf8 = true;
    } else {
        return false;
    }
    // Both versions meet here. LoadSauceFont copies 256 glyphs without counting them, so a font
    // with fewer must fail.
    if (font.glyphCount < 256 || font.height < 1 || font.height > 32) return false;
    if (!table) return true;
    std::size_t at = tableAt;
    for (int glyph = 0; glyph < font.glyphCount && at < b.size(); ++glyph) {
        // Set by a sequence mark: the rest of this glyph's entry then holds combinations of code
        // points, which stand for no single character and are skipped.
        bool inSequence = false;
        while (at < b.size()) {
            char32_t code = 0;
            if (utf8) {
                const uint8_t lead = b[at];
                // Both marks are tested before the character's length is worked out: they never
                // occur in UTF-8, but would pass as the lead of a four-byte character.
                if (lead == 0xFF) { ++at; break; }
                if (lead == 0xFE) { ++at; inSequence = true; continue; }
                int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
                // The lead byte keeps its low bits and each following byte adds six: E2 96 88
                // gives 2, then 0x96, then 0x2588.
                code = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
                ++at;
                for (; extra > 0 && at < b.size(); --extra) code = (code << 6) | (b[at++] & 0x3F);
            } else {
                if (at + 1 >= b.size()) { at = b.size(); break; }
                const uint16_t unit = static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
                at += 2;
                if (unit == 0xFFFF) break;
                if (unit == 0xFFFE) { inSequence = true; continue; }
                code = unit;
            }
            if (!inSequence) font.glyphOf.emplace(code, glyph);
        }
    }
    return true;
}

bool LoadConsoleFont(const std::string& file, PsfFont& font) {
    std::vector<uint8_t> bytes;
    return ReadGzip(std::string(PEMBRIX_CONSOLE_FONTS) + "/" + file, bytes) && ParsePsf(bytes, font);
}

}  // namespace

// The ROM font's values are set first, so each return of false leaves empty glyphs and height 16;
// note is written only then.
bool LoadSauceFont(const std::string& name, std::vector<uint8_t>& glyphs, uint8_t& height, std::string& note) {
    glyphs.clear();
    height = 16;
    std::istringstream words(name);
    std::string maker;
    std::string model;
    std::string page = "437";
    words >> maker >> model;
    if (!(words >> page)) page = "437";
    int lines = 0;
    if (maker == "IBM" && model == "VGA") lines = 16;
    if (maker == "IBM" && (model == "VGA50" || model == "EGA43")) lines = 8;
    if (maker == "IBM" && model == "EGA") lines = 14;
    // Tested before lines, so a record without a font name gets the ROM font and no note.
    if (name.empty()) return true;
    if (lines == 0) {
        note = "no font \"" + name + "\": the VGA font instead";
        return false;
    }
    if (page == "437" && lines == 16) return true;
    if (page == "437" && lines == 8) {
        const uint8_t* rom = pc::VideoFont8Address();
        glyphs.assign(rom, rom + 256 * 8);
        height = 8;
        return true;
    }
    PsfFont font;
    if (page == "437") {
        if (!LoadConsoleFont("Uni2-VGA14.psf.gz", font) || font.height != lines || font.glyphOf.empty()) {
            note = "no console font for \"" + name + "\": the VGA font instead";
            return false;
        }
        // Zeroed first, so a character the font lacks stays blank.
        glyphs.assign(256 * static_cast<std::size_t>(lines), 0);
        for (int c = 0; c < 256; ++c) {
            const auto found = font.glyphOf.find(c == 0 ? U' ' : pc::Cp437ToUnicode(static_cast<uint8_t>(c)));
            if (found == font.glyphOf.end()) continue;
            // Glyphs lie in the font's own order: with 14 lines, one found at 65 is copied from
            // byte 910 to byte c * 14.
            std::copy_n(font.glyphs.begin() + static_cast<std::ptrdiff_t>(found->second) * lines, lines,
                        glyphs.begin() + static_cast<std::ptrdiff_t>(c) * lines);
        }
        height = static_cast<uint8_t>(lines);
        return true;
    }
    // "IBM VGA 850" asks for cp850-8x16.psf.gz.
    const std::string file = "cp" + page + "-8x" + std::to_string(lines) + ".psf.gz";
    if (page.size() != 3 || !LoadConsoleFont(file, font) || font.height != lines) {
        note = "no console font for \"" + name + "\": the VGA font instead";
        return false;
    }
    // Already in code page order, so glyphOf is not needed; glyphs past the first 256 are dropped.
    glyphs.assign(font.glyphs.begin(), font.glyphs.begin() + 256 * lines);
    height = static_cast<uint8_t>(lines);
    return true;
}

}  // namespace px
