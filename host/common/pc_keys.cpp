/*
 * Turns a key press and its modifiers into a keyboard BIOS value, scan code in the high byte and
 * character in the low. BiosKeyFor tries fixed tables first, then computes function keys, Alt and
 * Ctrl combinations. A result of 0 leaves the key to typed text, and TypedTextTakenByKey tells the
 * caller when that text must be dropped. Nothing here keeps state between calls.
 */
#include "host/common/pc_keys.h"

#include <array>

#include "platform/keyboard.h"

namespace host {
namespace {

struct NamedKey {
    PcKey key;
    uint16_t bios;
};

constexpr uint16_t kInsert = 0x5200;
constexpr uint16_t kDelete = 0x5300;

constexpr std::array<NamedKey, 14> kNamedKeys = {{
    {PcKey::Enter, pc::key::Enter},
    {PcKey::PadEnter, pc::key::Enter},
    {PcKey::Escape, pc::key::Escape},
    {PcKey::Backspace, pc::key::Backspace},
    {PcKey::Up, pc::key::Up},
    {PcKey::Down, pc::key::Down},
    {PcKey::Left, pc::key::Left},
    {PcKey::Right, pc::key::Right},
    {PcKey::Home, pc::key::Home},
    {PcKey::End, pc::key::End},
    {PcKey::PageUp, pc::key::PageUp},
    {PcKey::PageDown, pc::key::PageDown},
    {PcKey::Insert, kInsert},
    {PcKey::Delete, kDelete},
}};

// The number pad without Num Lock.
constexpr std::array<NamedKey, 11> kPadKeys = {{
    {PcKey::Pad8, pc::key::Up},
    {PcKey::Pad2, pc::key::Down},
    {PcKey::Pad4, pc::key::Left},
    {PcKey::Pad6, pc::key::Right},
    {PcKey::Pad7, pc::key::Home},
    {PcKey::Pad1, pc::key::End},
    {PcKey::Pad9, pc::key::PageUp},
    {PcKey::Pad3, pc::key::PageDown},
    {PcKey::Pad0, kInsert},
    {PcKey::PadPeriod, kDelete},
}};

// Scan codes of F1 alone, with Shift, with Ctrl and with Alt.
constexpr uint8_t kF1Plain = 0x3B;
constexpr uint8_t kF1Shift = 0x54;
constexpr uint8_t kF1Ctrl = 0x5E;
constexpr uint8_t kF1Alt = 0x68;

// n runs from 1 to 10. With several modifiers held, Alt wins over Ctrl and Ctrl over Shift.
// Shift-F3 gives 54h + 3 - 1 = 56h, so 5600h.
uint16_t FunctionKey(int n, KeyModifiers modifiers) {
    uint8_t first = kF1Plain;
    if (modifiers.leftAlt) first = kF1Alt;
    else if (modifiers.ctrl) first = kF1Ctrl;
    else if (modifiers.shift) first = kF1Shift;
    return static_cast<uint16_t>((first + n - 1) << 8);
}

}  // namespace

uint16_t BiosKeyFor(PressedKey pressed, KeyModifiers modifiers) {
    const PcKey key = pressed.key;
    // These keys ignore the modifiers.
    for (const NamedKey& named : kNamedKeys) {
        if (named.key == key) return named.bios;
    }
    if (key == PcKey::Tab) return modifiers.shift ? 0x0F00 : pc::key::Tab;
    // Relies on F1 to F10 standing consecutively in PcKey.
    if (key >= PcKey::F1 && key <= PcKey::F10) {
        return FunctionKey(static_cast<int>(key) - static_cast<int>(PcKey::F1) + 1, modifiers);
    }
    // With Num Lock on, a pad key falls through to 0 and comes as typed text.
    for (const NamedKey& pad : kPadKeys) {
        if (pad.key == key && !modifiers.numLock) return pad.bios;
    }
    const char c = pressed.character;
    if (key == PcKey::Letter && c >= 'a' && c <= 'z') {
        if (modifiers.leftAlt) return pc::key::Alt(c);
        // Ctrl-A to Ctrl-Z become 1 to 26, so Ctrl-C is 3.
        if (modifiers.ctrl) return pc::key::Character(static_cast<uint8_t>(c - 'a' + 1));
    }
    if (key == PcKey::Digit && modifiers.leftAlt) {
        // Alt-1 gives 7800h and Alt-9 8000h; 0 follows 9, hence its own case.
        if (c >= '1' && c <= '9') return static_cast<uint16_t>((0x78 + c - '1') << 8);
        if (c == '0') return 0x8100;
    }
    return 0;
}

bool TypedTextTakenByKey(KeyModifiers modifiers) { return modifiers.leftAlt || modifiers.ctrl; }

}  // namespace host
