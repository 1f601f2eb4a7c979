// Host names in UTF-8 against DOS names in code page 437: a host name shows
// in DOS with its characters in code page 437, and a name DOS creates lands
// on the host in UTF-8, so a name with accented letters reads back as it was
// written.
#include <array>
#include <map>

#include "platform/cp437.h"
#include "platform/dos_drives.h"

namespace pc::dos {
namespace {

const std::map<char32_t, uint8_t>& UnicodeToCp437() {
    static const std::map<char32_t, uint8_t> table = [] {
        std::map<char32_t, uint8_t> result;
        for (int byte = 0x80; byte <= 0xFF; ++byte) result.emplace(Cp437ToUnicode(static_cast<uint8_t>(byte)), byte);
        return result;
    }();
    return table;
}

// The next code point of UTF-8 text, or U+FFFD for a malformed sequence.
char32_t NextCodePoint(std::string_view text, size_t& at) {
    unsigned char lead = static_cast<unsigned char>(text[at++]);
    if (lead < 0x80) return lead;
    int length = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
    if (length < 0) return 0xFFFD;
    char32_t code = lead & (0x3F >> length);
    for (int i = 0; i < length; ++i) {
        if (at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xC0) != 0x80) return 0xFFFD;
        code = code << 6 | (static_cast<unsigned char>(text[at++]) & 0x3F);
    }
    return code;
}

void AppendUtf8(std::string& text, char32_t code) {
    if (code < 0x80) {
        text += static_cast<char>(code);
    } else if (code < 0x800) {
        text += static_cast<char>(0xC0 | code >> 6);
        text += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text += static_cast<char>(0xE0 | code >> 12);
        text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
}

}  // namespace

bool HostNameToDos(std::string_view host, std::string& name) {
    name.clear();
    bool complete = true;
    for (size_t at = 0; at < host.size();) {
        char32_t code = NextCodePoint(host, at);
        if (code < 0x80) {
            name += static_cast<char>(code);
            continue;
        }
        auto found = UnicodeToCp437().find(code);
        if (found == UnicodeToCp437().end()) complete = false;
        else name += static_cast<char>(found->second);
    }
    return complete;
}

std::string DosNameToHost(std::string_view name) {
    std::string host;
    for (char c : name) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x80) host += c;
        else AppendUtf8(host, Cp437ToUnicode(byte));
    }
    return host;
}

}  // namespace pc::dos
