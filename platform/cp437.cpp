// Code page 437 to Unicode.
#include "platform/cp437.h"

#include <array>
#include <map>

namespace pc {
namespace {

// Indexed directly by the byte, so position is meaning: entry 01h is U+263A. Entry 0 is a space,
// so a zero byte gives a blank.
constexpr std::array<char16_t, 32> kControlGlyphs = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00-07
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08-0F
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10-17
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18-1F
};

// Indexed by byte minus 80h. UnicodeToCp437 builds its reverse table from these entries, so a
// change here alters both directions.
constexpr std::array<char16_t, 128> kHighHalf = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80-87
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88-8F
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90-97
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98-9F
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0-A7
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8-AF
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0-B7
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8-BF
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0-C7
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8-CF
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0-D7
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8-DF
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0-E7
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8-EF
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0-F7
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8-FF
};

// The next code point of UTF-8 text, or U+FFFD for a malformed sequence.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    // The caller must pass at < text.size(). This byte is consumed whatever follows, so a caller's
    // loop moves on even over malformed input.
    unsigned char lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    // Counts the continuation bytes still to come; -1 marks a stray continuation byte (80h-BFh) in
    // lead position.
    int length = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (length < 0) return 0xFFFD;
    // Keeps the lead's payload bits: 1Fh, 0Fh or 07h for 1, 2 or 3 continuation bytes. E2 96 88
    // starts as 2, becomes 96h, then 2588h, the full block.
    char32_t code = lead & (0x3F >> length);
    for (int i = 0; i < length; ++i) {
        // The offending byte is not consumed, so the next call decodes it afresh: in E9 41 the E9
        // is malformed but the "A" survives.
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
        code = code << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return code;
}

}  // namespace

char32_t Cp437ToUnicode(uint8_t character) {
    if (character < 0x20) return kControlGlyphs[character];
    if (character == 0x7F) return 0x2302;
    if (character < 0x80) return character;
    return kHighHalf[character - 0x80];
}

// Not a full inverse of Cp437ToUnicode: codes below 80h pass through, control codes included,
// while the glyphs shown for 01h-1Fh and 7Fh, such as U+263A, give nothing.
std::optional<uint8_t> UnicodeToCp437(char32_t code) {
    if (code < 0x80) return static_cast<uint8_t>(code);
    // Built once, on the first call with a code of 80h or more, and kept for later lookups.
    static const std::map<char32_t, uint8_t> table = [] {
        std::map<char32_t, uint8_t> result;
        for (int byte = 0x80; byte <= 0xFF; ++byte) result.emplace(Cp437ToUnicode(static_cast<uint8_t>(byte)), byte);
        return result;
    }();
    auto found = table.find(code);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

// The output is cleared before the input is read, so utf8 must not view cp437's own storage.
bool Utf8ToCp437(std::string_view utf8, std::string& cp437) {
    cp437.clear();
    bool complete = true;
    for (size_t at = 0; at < utf8.size();) {
        // ASCII is the same in both, a run at a time.
        size_t run = at;
        while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80) ++run;
        if (run > at) {
            cp437.append(utf8, at, run - at);
            at = run;
            continue;
        }
        // A malformed sequence arrives as U+FFFD, which the table lacks, so it takes the same path
        // as an unmappable character: dropped, with conversion carrying on.
        const std::optional<uint8_t> byte = UnicodeToCp437(NextCodePoint(utf8, at));
        if (byte) cp437 += static_cast<char>(*byte);
        else complete = false;
    }
    return complete;
}

}  // namespace pc
