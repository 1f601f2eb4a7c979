// What the terminal named by $TERM can do, from its terminfo entry (the
// ncurses library's setupterm): whether it can place the cursor at all,
// how many colours, whether it has an alternate screen, a scroll region
// and mouse reports, and the strings that do all of it.
#pragma once

#include <string>

#include "host/terminal/terminal_screen.h"

namespace host {

enum class MouseReports {
    None,
    // ESC [ ? 1000 h: reports ESC [ M b x y (terminfo's kmous = \E[M).
    Normal,
    // ESC [ ? 1006 h as well: ESC [ < b ; x ; y M (kmous = \E[<).
    Sgr,
};

struct TerminalCapabilities {
    // $TERM, or what was asked for.
    std::string name;
    // The entry was found and has cursor addressing (cup): without it no
    // screen can be drawn.
    bool placesCursor = true;
    ColourDepth depth = ColourDepth::Palette256;
    TerminalStrings strings;
    // Entering and leaving the alternate screen (smcup, rmcup); empty
    // when the terminal has none.
    std::string enterScreen = "\x1b[?1049h";
    std::string leaveScreen = "\x1b[?1049l";
    std::string hideCursor = "\x1b[?25l";
    std::string showCursor = "\x1b[?25h";
    MouseReports mouse = MouseReports::Sgr;

    // The output that turns mouse reporting on and off.
    std::string MouseOn() const;
    std::string MouseOff() const;
};

// From the terminfo entry of term (nullptr: $TERM); colourTerm is
// $COLORTERM ("truecolor" or "24bit" ask for 24-bit colour on a terminal
// of 256 colours or more). Without an entry placesCursor is false.
TerminalCapabilities CapabilitiesFromTerminfo(const char* term, const char* colourTerm);

}  // namespace host
