// SDL's key events as keyboard BIOS key values.
//
// Keys that type a character (letters, digits, punctuation, Space, also on
// the number pad with Num Lock) arrive as SDL text input and become keys
// through KeyForTypedCharacter; the others are translated here:
//   Enter 1C0Dh, Escape 011Bh, Backspace 0E08h, Tab 0F09h (Shift 0F00h),
//   arrows, Home, End, PgUp, PgDn, Ins, Del (also the number pad without
//   Num Lock), F1-F10 (Shift, Ctrl and Alt give their own scan codes),
//   Alt (the left one) with a letter or a digit, Ctrl with a letter.
// F11 and Alt-Enter belong to the window (full screen).
#pragma once

#include <SDL.h>

#include <cstdint>

namespace host {

// 0 when the key has no BIOS value or comes as text input.
uint16_t BiosKeyForSdlKey(SDL_Keycode key, uint16_t modifiers);

// Whether text input typed with these modifiers was already a key of its
// own (Alt-X, Ctrl-X) and is to be dropped.
bool TextInputTakenByKey(uint16_t modifiers);

// Whether the key switches the window to full screen and back (F11, and
// Enter with either Alt); it does not reach the program.
bool IsFullScreenKey(SDL_Keycode key, uint16_t modifiers);

}  // namespace host
