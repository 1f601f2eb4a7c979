// The ANSI console driver behind DOS standard output: it draws into the text
// buffer at the BIOS cursor, with an attribute of its own, as the DOS console
// driver did for art. SGR (0, 1 bold, 5 blink, 7 reverse, 8 concealed,
// 30-37, 40-47), cursor position (H, f), up, down, forward, back (A-D), save
// and restore (s, u), erase screen (2J) and to the end of line (K); other
// sequences are swallowed. Characters wrap at column 80 and the screen
// scrolls at the bottom row; CR, LF, BS, TAB and BEL are honoured.
#pragma once

#include <cstdint>
#include <string_view>

namespace pc {

void ConsoleWrite(std::string_view bytes);
// The driver's current attribute (07h after a reset).
uint8_t ConsoleAttribute();
void ConsoleSetAttribute(uint8_t attribute);
void ConsoleReset();  // attribute 07h, no pending sequence, nothing saved

}  // namespace pc
