// Host names in UTF-8 against DOS names in code page 437: a host name shows
// in DOS with its characters in code page 437, and a name DOS creates lands
// on the host in UTF-8, so a name with accented letters reads back as it was
// written.

#include "platform/cp437.h"
#include "platform/dos_drives.h"

namespace pc::dos {
namespace {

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

bool HostNameToDos(std::string_view host, std::string& name) { return Utf8ToCp437(host, name); }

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
