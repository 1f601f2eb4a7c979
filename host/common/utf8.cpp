/*
 * Turns code points into UTF-8 bytes and back, and checks or cleans byte strings with the same
 * decoder. Utf8SequenceLength judges the first byte alone and DecodeUtf8 wants exactly that many
 * bytes; the two functions that walk a text cut off such pieces and step over them.
 */
#include "host/common/utf8.h"

namespace host {

void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

int Utf8SequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // C0 and C1 are refused because they could only spell ASCII in two bytes, F5 and above because
    // they lie beyond U+10FFFF; the continuation bytes 80 to BF also end at 0.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

char32_t DecodeUtf8(std::string_view sequence) {
    constexpr char32_t kReplacement = 0xFFFD;
    if (sequence.empty()) return kReplacement;
    const auto lead = static_cast<unsigned char>(sequence[0]);
    const int length = Utf8SequenceLength(lead);
    if (length == 0 || static_cast<int>(sequence.size()) != length) return kReplacement;
    if (length == 1) return lead;
    // The shift leaves the lead's own bits: mask 1F for two bytes, 0F for three, 07 for four. C3
    // A9 gives 3, then 3 << 6 | 29 = E9.
    char32_t code = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        const auto next = static_cast<unsigned char>(sequence[i]);
        if ((next & 0xC0) != 0x80) return kReplacement;
        code = code << 6 | (next & 0x3F);
    }
    return code;
}

bool IsValidUtf8(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        const int length = Utf8SequenceLength(static_cast<unsigned char>(text[i]));
        if (length == 0 || i + length > text.size()) return false;
        const std::string_view sequence = text.substr(i, length);
        // A failed decode also returns U+FFFD, so only the character's own three bytes tell a real
        // one from an error.
        if (DecodeUtf8(sequence) == 0xFFFD && sequence != "\xEF\xBF\xBD") return false;
        i += length;
    }
    return true;
}

std::string PrintableText(std::string_view bytes) {
    std::string text;
    for (size_t i = 0; i < bytes.size();) {
        const unsigned char lead = static_cast<unsigned char>(bytes[i]);
        const int length = Utf8SequenceLength(lead);
        if (length == 0 || i + length > bytes.size()) {
            text += '?';
            ++i;
            continue;
        }
        const std::string_view sequence = bytes.substr(i, length);
        const char32_t code = DecodeUtf8(sequence);
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);
        if (control || (code == 0xFFFD && sequence != "\xEF\xBF\xBD")) {
            text += '?';
            ++i;
            continue;
        }
        text.append(sequence);
        i += length;
    }
    return text;
}

}  // namespace host
