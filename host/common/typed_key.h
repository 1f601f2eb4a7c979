// A character typed at a window or a terminal as a keyboard BIOS key value:
// ASCII with the scan code of its US key, a Latin-1 letter or another
// character of code page 437 with its code and scan code 0 (as the BIOS
// gives a character typed with Alt and the number pad).
#pragma once

#include <cstdint>

namespace host {

// 0 when the character has no printable code page 437 code.
uint16_t KeyForTypedCharacter(char32_t code);

}  // namespace host
