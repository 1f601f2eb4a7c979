// Builds the fonts of the DOS code pages a SAUCE record may name, from the
// system's console fonts and the code pages' Unicode tables:
//
//   codepage_fonts OUTPUT.cpp CHARMAPS FONTS
//
// CHARMAPS holds the code pages' tables as the C library's locale sources
// give them (lines "<U00C7> /x80 ..."; named CP737, IBM850, ...), FONTS the
// console fonts (PSF, uncompressed): the IBM fonts laid out in a code page
// (kPageFonts, which carry no Unicode table: their code page is theirs),
// then the Unicode fonts of kFontFamilies, each in its cell heights.
// Every code page keeps code page 437's characters 00h-7Fh (the VGA's
// glyphs for the control codes, and ASCII). A character of 80h-FFh that
// code page 437 has too is drawn with the ROM's own glyph of it in 8x16 and
// 8x8 (the table names the ROM character); any other comes from the first
// console font that has a glyph of its own for it, or failing that one that
// stands in for it. The 8x14 fonts, which the ROM lacks, are taken whole
// from the console fonts, code page 437's too.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "tools/psf_font.h"

namespace {

struct CodePage {
    int number;
    const char* charmap;  // file name in CHARMAPS; none for 437
};

constexpr std::array<CodePage, 14> kCodePages = {{
    {437, nullptr}, {737, "CP737"}, {775, "CP775"}, {850, "IBM850"}, {852, "IBM852"}, {855, "IBM855"},
    {857, "IBM857"}, {860, "IBM860"}, {861, "IBM861"}, {862, "IBM862"}, {863, "IBM863"}, {865, "IBM865"},
    {866, "IBM866"}, {869, "IBM869"},
}};

constexpr std::array<int, 3> kHeights = {8, 14, 16};

// The IBM fonts in the layout of a code page, asked first.
struct PageFont {
    const char* name;
    int page;
    int height;
};
constexpr std::array<PageFont, 10> kPageFonts = {{
    {"cp865-8x14", 865, 14}, {"cp850-8x14", 850, 14}, {"cp857-8x14", 857, 14},
    {"cp865-8x16", 865, 16}, {"cp850-8x16", 850, 16}, {"cp857-8x16", 857, 16}, {"cp866-8x16", 866, 16},
    {"cp865-8x8", 865, 8}, {"cp850-8x8", 850, 8}, {"cp857-8x8", 857, 8},
}};

// The console font families in the order they are asked, each as
// "<family>-VGA<height>": the broad ones first, then those of one script.
constexpr std::array<const char*, 11> kFontFamilies = {
    "Uni2", "Uni1", "Lat2", "Lat7", "Lat15", "Lat38", "CyrSlav", "FullCyrSlav", "Greek", "FullGreek", "Hebrew",
};

bool Fail(const std::string& message) { return tools::Fail("codepage_fonts", message); }

// Character -> code point for 80h-FFh; 0 for the few a code page leaves
// undefined (they stay blank).
bool ReadCharmap(const std::string& path, std::array<char32_t, 128>& upper) {
    std::ifstream in(path);
    if (!in) return Fail("cannot open " + path);
    upper.fill(0);
    std::string line;
    int found = 0;
    while (std::getline(in, line)) {
        unsigned code = 0;
        unsigned byte = 0;
        if (std::sscanf(line.c_str(), "<U%x> /x%x", &code, &byte) != 2 || byte < 0x80 || byte > 0xFF) continue;
        if (upper[byte - 0x80] == 0) ++found;
        upper[byte - 0x80] = code;
    }
    if (found < 112) return Fail(path + " gives " + std::to_string(found) + " of the 128 upper characters");
    return true;
}

// Characters no console font of a height has, drawn as the one they look
// like: the Greek tonos as an acute accent, the dialytika tonos as a
// diaeresis.
constexpr std::array<std::pair<char32_t, char32_t>, 2> kLookAlike = {{{0x0384, 0x00B4}, {0x0385, 0x00A8}}};

// The glyph rows for a code point from the fonts, own glyphs before
// stand-ins, then those of its look-alike; nothing when no font has one.
std::optional<std::vector<uint8_t>> GlyphFor(const std::vector<tools::PsfFont>& fonts, char32_t code) {
    for (const bool standIn : {false, true}) {
        for (const tools::PsfFont& font : fonts) {
            const auto& table = standIn ? font.standInOfCodePoint : font.glyphOfCodePoint;
            const auto found = table.find(code);
            if (found == table.end()) continue;
            const auto from = font.glyphs.begin() + static_cast<long>(found->second) * font.bytesPerGlyph;
            return std::vector<uint8_t>(from, from + font.height);
        }
    }
    for (const auto& [character, alike] : kLookAlike) {
        if (character == code) return GlyphFor(fonts, alike);
    }
    return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: codepage_fonts OUTPUT.cpp CHARMAPS FONTS\n");
        return 2;
    }
    const std::string charmaps = argv[2];
    const std::string fontDirectory = argv[3];

    // Character -> code point of every code page.
    std::map<int, std::array<char32_t, 256>> pages;
    for (const CodePage& page : kCodePages) {
        std::array<char32_t, 128> upper{};
        if (page.charmap == nullptr) {
            for (int c = 0x80; c <= 0xFF; ++c) upper[c - 0x80] = pc::Cp437ToUnicode(static_cast<uint8_t>(c));
        } else if (!ReadCharmap(charmaps + "/" + page.charmap, upper)) {
            return 1;
        }
        std::array<char32_t, 256>& codes = pages[page.number];
        for (int c = 0; c < 256; ++c) codes[c] = c < 0x80 ? pc::Cp437ToUnicode(static_cast<uint8_t>(c)) : upper[c - 0x80];
    }

    std::map<int, std::vector<tools::PsfFont>> fonts;
    auto load = [&](const std::string& name, int height, tools::PsfFont& font) {
        const std::string path = fontDirectory + "/" + name + ".psf";
        if (!tools::ReadPsf(path, font)) return false;
        if (font.width != 8 || font.height != height || font.bytesPerGlyph != height || font.glyphCount < 256)
            return Fail(path + " is no 8x" + std::to_string(height) + " font");
        return true;
    };
    for (const PageFont& page : kPageFonts) {
        tools::PsfFont font;
        if (!load(page.name, page.height, font)) return 1;
        for (int c = 0; c < 256; ++c) font.glyphOfCodePoint.emplace(pages[page.page][c], c);
        fonts[page.height].push_back(std::move(font));
    }
    for (const int height : kHeights) {
        for (const char* family : kFontFamilies) {
            tools::PsfFont font;
            if (!load(std::string(family) + "-VGA" + std::to_string(height), height, font)) return 1;
            fonts[height].push_back(std::move(font));
        }
    }

    std::ostringstream tables;
    std::ostringstream list;
    std::map<int, std::vector<uint8_t>> extra;              // height -> glyphs
    std::map<int, std::map<std::vector<uint8_t>, int>> seen;  // height -> glyph -> index
    int listed = 0;
    for (const CodePage& page : kCodePages) {
        const std::array<char32_t, 256>& codes = pages[page.number];
        for (const int height : kHeights) {
            // The ROM's own 8x16 and 8x8 fonts are code page 437.
            if (page.number == 437 && height != 14) continue;
            std::vector<int> source(256, 0);
            std::string missing;
            int missingCount = 0;
            for (int c = 0; c < 256; ++c) {
                const char32_t code = codes[c];
                const bool undefined = c >= 0x80 && code == 0;
                const std::optional<uint8_t> rom = c < 0x80 ? std::optional<uint8_t>(static_cast<uint8_t>(c))
                                                            : pc::UnicodeToCp437(code);
                if (height != 14 && rom && !undefined) {
                    source[c] = *rom;
                    continue;
                }
                std::optional<std::vector<uint8_t>> glyph;
                if (undefined) glyph = std::vector<uint8_t>(static_cast<std::size_t>(height), 0);
                else glyph = GlyphFor(fonts[height], code);
                if (!glyph) {
                    char hex[16];
                    std::snprintf(hex, sizeof hex, " %02X=U+%04X", c, static_cast<unsigned>(code));
                    missing += hex;
                    ++missingCount;
                    glyph = std::vector<uint8_t>(static_cast<std::size_t>(height), 0);
                }
                auto [where, added] = seen[height].emplace(*glyph, static_cast<int>(seen[height].size()));
                if (added) extra[height].insert(extra[height].end(), glyph->begin(), glyph->end());
                source[c] = 256 + where->second;
            }
            // A few characters of a script's own may be missing; a page
            // mostly blank is a wrong table or font.
            if (missingCount > 4) {
                Fail("code page " + std::to_string(page.number) + " at 8x" + std::to_string(height) +
                     " lacks" + missing);
                return 1;
            }
            if (!missing.empty()) {
                std::fprintf(stderr, "codepage_fonts: code page %d at 8x%d draws blank:%s\n", page.number, height,
                             missing.c_str());
            }
            const std::string name = "kCp" + std::to_string(page.number) + "x" + std::to_string(height);
            tables << "const std::array<uint16_t, 256> " << name << " = {\n";
            for (int c = 0; c < 256; ++c) tables << (c % 16 == 0 ? "    " : " ") << source[c] << "," << (c % 16 == 15 ? "\n" : "");
            tables << "};\n\n";
            list << "    {" << page.number << ", " << height << ", " << name << ".data(), kExtra" << height
                 << ".data()},\n";
            ++listed;
        }
    }

    std::ofstream out(argv[1]);
    out << "// Generated by tools/codepage_fonts from the system's console fonts and\n"
           "// the code pages' Unicode tables.\n"
           "#include <array>\n\n"
           "#include \"px/formats/code_page_data.h\"\n\n"
           "namespace px::codepages {\n\nnamespace {\n\n";
    for (const int height : kHeights) tools::WriteByteTable(out, "kExtra" + std::to_string(height), extra[height]);
    out << tables.str();
    out << "const std::array<CodePageFont, " << listed << "> kFonts = {{\n"
        << list.str() << "}};\n\n}  // namespace\n\n"
           "std::span<const CodePageFont> CodePageFonts() { return kFonts; }\n\n}  // namespace px::codepages\n";
    return out ? 0 : 1;
}
