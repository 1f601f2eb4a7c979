// A SAUCE font name is a maker, a model and an optional code page, split at
// blanks; the code page fonts name, for each character, the ROM glyph or
// one of their own.
#include "px/formats/fonts.h"

#include <sstream>

#include "platform/video.h"
#include "px/formats/code_page_data.h"

namespace px {

namespace {

// The cell height the maker and model ask for; 0 for none PX knows.
int HeightOf(const std::string& maker, const std::string& model) {
    if (maker != "IBM") return 0;
    if (model == "VGA") return 16;
    if (model == "VGA50" || model == "EGA43") return 8;
    if (model == "EGA") return 14;
    return 0;
}

struct FontName {
    int height = 0;
    int page = 437;
    bool valid = false;
};

FontName Parse(const std::string& name) {
    std::istringstream words(name);
    std::string maker;
    std::string model;
    std::string page;
    std::string rest;
    words >> maker >> model;
    FontName parsed;
    parsed.height = HeightOf(maker, model);
    if (words >> page) {
        parsed.page = 0;
        if (page.size() == 3 && page.find_first_not_of("0123456789") == std::string::npos) parsed.page = std::stoi(page);
    }
    parsed.valid = parsed.height != 0 && parsed.page != 0 && !(words >> rest);
    return parsed;
}

const codepages::CodePageFont* Find(int page, int height) {
    for (const codepages::CodePageFont& font : codepages::CodePageFonts()) {
        if (font.page == page && font.height == height) return &font;
    }
    return nullptr;
}

}  // namespace

bool KnownFontName(const std::string& name) {
    if (name.empty()) return true;
    const FontName parsed = Parse(name);
    if (!parsed.valid) return false;
    // Code page 437 in 8x16 and 8x8 is the ROM's.
    return (parsed.page == 437 && parsed.height != 14) || Find(parsed.page, parsed.height) != nullptr;
}

bool LoadSauceFont(const std::string& name, std::vector<uint8_t>& glyphs, uint8_t& height, std::string& note) {
    glyphs.clear();
    height = 16;
    if (name.empty()) return true;
    if (!KnownFontName(name)) {
        note = "no font \"" + name + "\": the VGA font instead";
        return false;
    }
    const FontName parsed = Parse(name);
    if (parsed.page == 437 && parsed.height == 16) return true;
    const uint8_t* rom = parsed.height == 8 ? pc::VideoFont8Address() : pc::VideoFont16();
    const std::size_t lines = static_cast<std::size_t>(parsed.height);
    glyphs.assign(256 * lines, 0);
    if (parsed.page == 437 && parsed.height == 8) {
        glyphs.assign(rom, rom + 256 * lines);
    } else {
        const codepages::CodePageFont& font = *Find(parsed.page, parsed.height);
        for (std::size_t c = 0; c < 256; ++c) {
            const uint16_t from = font.glyphOf[c];
            const uint8_t* glyph = from < 256 ? rom + from * lines : font.extra + (from - 256) * lines;
            std::copy(glyph, glyph + lines, glyphs.begin() + static_cast<std::ptrdiff_t>(c * lines));
        }
    }
    height = static_cast<uint8_t>(parsed.height);
    return true;
}

}  // namespace px
