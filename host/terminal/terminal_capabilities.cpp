/*
 * Reduces a terminfo entry to plain strings, a colour depth and a kind of mouse report.
 * CapabilitiesFromTerminfo loads the entry into curses' global current terminal, which the
 * Capability lookups then read, so they work only between setupterm and del_curterm. The results
 * are copies and outlive the entry. MouseOn and MouseOff depend on the mouse field alone.
 */
#include "host/terminal/terminal_capabilities.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <string_view>

namespace host {
namespace {

// A capability's string without its padding ($<5>), or "" when absent.
std::string Capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    // tigetstr returns null for an absent capability and -1 for a name that is no string
    // capability; both count as absent.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
    std::string out;
    for (std::string_view rest = value; !rest.empty();) {
        if (rest.substr(0, 2) == "$<") {
            const std::size_t end = rest.find('>');
            // A "$<" without a closing ">" is no padding and is copied as it stands.
            if (end != std::string_view::npos) {
                rest.remove_prefix(end + 1);
                continue;
            }
        }
        out += rest.front();
        rest.remove_prefix(1);
    }
    return out;
}

}  // namespace

std::string TerminalCapabilities::MouseOn() const {
    switch (mouse) {
    case MouseReports::None: return "";
    case MouseReports::Normal: return "\x1b[?1000h\x1b[?1002h";
    case MouseReports::Sgr: return "\x1b[?1000h\x1b[?1002h\x1b[?1006h";
    }
    return "";
}

// Undoes MouseOn in reverse order. The mouse field must not change between the two calls, or a
// mode could stay switched on.
std::string TerminalCapabilities::MouseOff() const {
    switch (mouse) {
    case MouseReports::None: return "";
    case MouseReports::Normal: return "\x1b[?1002l\x1b[?1000l";
    case MouseReports::Sgr: return "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
    }
    return "";
}

// Fills in a capability's parameters: with 0 and 0 a cup of "\x1b[%i%p1%d;%p2%dH" gives
// "\x1b[1;1H", since %i makes both 1-based. The result is copied because the library may reuse its
// buffer.
std::string TerminfoString(const std::string& capability, int first, int second) {
    if (capability.empty()) return "";
    const char* filled = tiparm(capability.c_str(), first, second);
    return filled != nullptr ? std::string(filled) : std::string();
}

TerminalCapabilities CapabilitiesFromTerminfo(const char* term, const char* colourTerm) {
    TerminalCapabilities caps;
    const char* named = term != nullptr ? term : std::getenv("TERM");
    caps.name = named != nullptr ? named : "";
    // Given a place for the status, setupterm returns an error; with a null pointer it would print
    // a message and end the process.
    int status = 0;
    // Reads the entry only; nothing is written to the terminal.
    if (caps.name.empty() || setupterm(caps.name.c_str(), -1, &status) != OK) {
        // The other members keep their xterm-like defaults here, so callers must look at
        // placesCursor before using them.
        caps.placesCursor = false;
        return caps;
    }
    TerminalStrings& strings = caps.strings;
    strings.cursorAddress = Capability("cup");
    caps.placesCursor = !strings.cursorAddress.empty();
    strings.cursorRight = Capability("cuf");
    strings.cursorRightOne = Capability("cuf1");
    strings.clear = Capability("clear");
    strings.normal = Capability("sgr0");
    strings.bold = Capability("bold");
    strings.reverse = Capability("rev");
    strings.foreground = Capability("setaf");
    strings.background = Capability("setab");
    strings.scrollRegion = Capability("csr");
    strings.scrollUp = Capability("ind");
    strings.scrollDown = Capability("ri");
    // Without clear the screen is cleared from the top left corner (ed).
    if (strings.clear.empty() && !Capability("ed").empty()) {
        strings.clear = TerminfoString(strings.cursorAddress, 0, 0) + Capability("ed");
    }

    // A missing count comes back negative and so ends up as Monochrome, as does an entry that
    // lacks either colour string.
    const int colours = tigetnum(const_cast<char*>("colors"));
    const std::string_view wanted = colourTerm != nullptr ? colourTerm : "";
    const bool setsColours = !strings.foreground.empty() && !strings.background.empty();
    if (!setsColours || colours < 8) {
        caps.depth = ColourDepth::Monochrome;
    } else if (colours >= 256) {
        caps.depth = wanted == "truecolor" || wanted == "24bit" ? ColourDepth::TrueColour : ColourDepth::Palette256;
    } else if (colours >= 16) {
        // Counts between the steps fall to the lower one: 88 colours are treated as 16.
        caps.depth = ColourDepth::Ansi16;
    } else {
        caps.depth = ColourDepth::Ansi8;
    }
    // These replace the defaults even when empty, so an empty string means the terminal lacks the
    // function.
    caps.enterScreen = Capability("smcup");
    caps.leaveScreen = Capability("rmcup");
    caps.hideCursor = Capability("civis");
    caps.showCursor = Capability("cnorm");
    // Only these two exact prefixes are accepted; with any other, mouse reporting is never turned
    // on.
    const std::string mouse = Capability("kmous");
    if (mouse == "\x1b[<") caps.mouse = MouseReports::Sgr;
    else if (mouse == "\x1b[M") caps.mouse = MouseReports::Normal;
    else caps.mouse = MouseReports::None;
    // Only the entry was wanted; nothing else of curses is used.
    del_curterm(cur_term);
    return caps;
}

}  // namespace host
