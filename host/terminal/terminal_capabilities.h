// What the terminal named by $TERM can do, from its terminfo entry (the
// ncurses library's setupterm): how many colours, whether it has an
// alternate screen, a scroll region and mouse reports, and the strings
// that switch them. An xterm-like entry gives the xterm-like output.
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
    ColourDepth depth = ColourDepth::Palette256;
    // Entering and leaving the alternate screen (smcup, rmcup); empty
    // when the terminal has none.
    std::string enterScreen = "\x1b[?1049h";
    std::string leaveScreen = "\x1b[?1049l";
    std::string hideCursor = "\x1b[?25l";
    std::string showCursor = "\x1b[?25h";
    // A scroll region (csr), a line up at its bottom (ind) and down at its
    // top (ri); scrolls are drawn as such only when all three are there.
    bool scrollRegion = true;
    std::string scrollUp = "\n";
    std::string scrollDown = "\x1bM";
    MouseReports mouse = MouseReports::Sgr;

    // The output that turns mouse reporting on and off.
    std::string MouseOn() const;
    std::string MouseOff() const;
};

// From the terminfo entry of term (nullptr: $TERM); colourTerm is
// $COLORTERM ("truecolor" or "24bit" ask for 24-bit colour on a terminal
// of 256 colours or more). Without an entry, the xterm-like defaults.
TerminalCapabilities CapabilitiesFromTerminfo(const char* term, const char* colourTerm);

}  // namespace host
