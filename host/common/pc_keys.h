// The keys of the PC keyboard that the interactive front-ends translate
// themselves, and their keyboard BIOS values. Each front-end names the key
// pressed in its own terms (SDL key codes, the browser's key names) and
// gets the BIOS value here:
//   Enter 1C0Dh, Escape 011Bh, Backspace 0E08h, Tab 0F09h (Shift 0F00h),
//   arrows, Home, End, PgUp, PgDn, Ins, Del (also the number pad without
//   Num Lock), F1-F10 (Shift, Ctrl and Alt give their own scan codes),
//   Alt (the left one) with a letter or a digit, Ctrl with a letter.
// Keys that type a character (letters, digits, punctuation, Space, also on
// the number pad with Num Lock) come as typed text through
// KeyForTypedCharacter instead.
#pragma once

#include <cstdint>

namespace host {

enum class PcKey : uint8_t {
    Other, Enter, PadEnter, Escape, Backspace, Tab,
    Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete,
    Pad0, Pad1, Pad2, Pad3, Pad4, Pad5, Pad6, Pad7, Pad8, Pad9, PadPeriod,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
    // A letter or a digit key of the main block: PressedKey::character
    // says which ('a'-'z', '0'-'9').
    Letter, Digit,
};

struct PressedKey {
    PcKey key = PcKey::Other;
    char character = 0;
};

struct KeyModifiers {
    // Only the left Alt: the right one (AltGr) types characters on many
    // layouts.
    bool leftAlt = false;
    bool ctrl = false;
    bool shift = false;
    bool numLock = false;
};

// 0 when the key has no BIOS value or comes as typed text.
uint16_t BiosKeyFor(PressedKey pressed, KeyModifiers modifiers);

// Whether text typed with these modifiers was already a key of its own
// (Alt-X, Ctrl-X) and is to be dropped.
bool TypedTextTakenByKey(KeyModifiers modifiers);

}  // namespace host
