// SDL's key events as keyboard BIOS key values, through the PC key table
// the front-ends share (host/common/pc_keys.h). Keys that type a character
// arrive as SDL text input and become keys through KeyForTypedCharacter.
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
