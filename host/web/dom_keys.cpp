/*
 * Turns a browser key event into a PC key through two separate lookups that keep no state: one for
 * the key pressed, one for the character typed. The first tries the typed letter or digit, then
 * the place of a letter or digit key, then a table of named keys, and the first match wins. An
 * event that matches none of these gives a default result.
 */
#include "host/web/dom_keys.h"

#include <array>

#include "host/common/utf8.h"

namespace host {
namespace {

struct DomKey {
    std::string_view code;
    PcKey key;
};

constexpr std::array<DomKey, 36> kDomKeys = {{
    {"Enter", PcKey::Enter},         {"NumpadEnter", PcKey::PadEnter},
    {"Escape", PcKey::Escape},       {"Backspace", PcKey::Backspace},
    {"Tab", PcKey::Tab},             {"ArrowUp", PcKey::Up},
    {"ArrowDown", PcKey::Down},      {"ArrowLeft", PcKey::Left},
    {"ArrowRight", PcKey::Right},    {"Home", PcKey::Home},
    {"End", PcKey::End},             {"PageUp", PcKey::PageUp},
    {"PageDown", PcKey::PageDown},   {"Insert", PcKey::Insert},
    {"Delete", PcKey::Delete},       {"Numpad0", PcKey::Pad0},
    {"Numpad1", PcKey::Pad1},        {"Numpad2", PcKey::Pad2},
    {"Numpad3", PcKey::Pad3},        {"Numpad4", PcKey::Pad4},
    {"Numpad5", PcKey::Pad5},        {"Numpad6", PcKey::Pad6},
    {"Numpad7", PcKey::Pad7},        {"Numpad8", PcKey::Pad8},
    {"Numpad9", PcKey::Pad9},        {"NumpadDecimal", PcKey::PadPeriod},
    {"F1", PcKey::F1},               {"F2", PcKey::F2},
    {"F3", PcKey::F3},               {"F4", PcKey::F4},
    {"F5", PcKey::F5},               {"F6", PcKey::F6},
    {"F7", PcKey::F7},               {"F8", PcKey::F8},
    {"F9", PcKey::F9},               {"F10", PcKey::F10},
}};

// Changes ASCII capitals only, whatever the locale; other bytes pass through.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

PressedKey PressedKeyForDomKey(std::string_view code, std::string_view key) {
    // Letters and digits by what the layout puts on the key, as SDL names
    // them; by the key's place when it types something else (Alt on some
    // systems).
    if (key.size() == 1) {
        const char c = Lower(key[0]);
        // What is typed beats the place: key "a" with code "KeyQ" gives 'a', not 'q'.
        if (c >= 'a' && c <= 'z') return {PcKey::Letter, c};
        // The code must agree, so that "7" from "Numpad7" goes on to the table and becomes Pad7.
        if (c >= '0' && c <= '9' && code.substr(0, 5) == "Digit") return {PcKey::Digit, c};
    }
    // With key "å" (two bytes) and code "KeyA" the place decides, giving 'a'.
    if (code.size() == 4 && code.substr(0, 3) == "Key") return {PcKey::Letter, Lower(code[3])};
    if (code.size() == 6 && code.substr(0, 5) == "Digit") return {PcKey::Digit, code[5]};
    for (const DomKey& named : kDomKeys) {
        if (named.code == code) return {named.key, 0};
    }
    return {};
}

char32_t TypedCharacterOfDomKey(std::string_view key) {
    if (key.empty()) return 0;
    const int length = Utf8SequenceLength(static_cast<unsigned char>(key[0]));
    // One character must fill the whole string: "Enter" starts with a one-byte character but has
    // five bytes, so it types nothing.
    if (length <= 0 || static_cast<std::size_t>(length) != key.size()) return 0;
    return DecodeUtf8(key);
}

}  // namespace host
