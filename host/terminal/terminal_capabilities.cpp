/*
 * Reads what a terminal can do from its terminfo entry into a plain structure.
 * CapabilitiesFromTerminfo loads the entry, copies out what it needs and frees it again; MouseOn
 * and MouseOff then build their sequences from the stored mouse kind alone.
 */
#include "host/terminal/terminal_capabilities.h"

#include <curses.h>
#include <term.h>

#include <string_view>

namespace host {
namespace {

// A capability's string without its padding ($<5>), or "" when absent.
std::string Capability(const char* name) {
    const char* value = tigetstr(const_cast<char*>(name));
    // tigetstr answers null for an absent capability and -1 for a name that is not a string
    // capability.
    if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return "";
    std::string out;
    for (std::string_view rest = value; !rest.empty();) {
        if (rest.substr(0, 2) == "$<") {
            // A "$<" with no closing bracket is no padding and is kept as ordinary text.
            const std::size_t end = rest.find('>');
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

// Switches off the same modes as MouseOn sets, in reverse order.
std::string TerminalCapabilities::MouseOff() const {
    switch (mouse) {
    case MouseReports::None: return "";
    case MouseReports::Normal: return "\x1b[?1002l\x1b[?1000l";
    case MouseReports::Sgr: return "\x1b[?1006l\x1b[?1002l\x1b[?1000l";
    }
    return "";
}

TerminalCapabilities CapabilitiesFromTerminfo(const char* term, const char* colourTerm) {
    TerminalCapabilities caps;
    int status = 0;
    // Reads the entry only; nothing is written to the terminal.
    if (setupterm(term, -1, &status) != OK) return caps;
    const int colours = tigetnum(const_cast<char*>("colors"));
    const std::string_view wanted = colourTerm != nullptr ? colourTerm : "";
    // terminfo's number decides first: colourTerm can only lift a terminal that already has 256
    // colours. A missing number is negative and ends up as monochrome.
    if (colours >= 256) {
        caps.depth = wanted == "truecolor" || wanted == "24bit" ? ColourDepth::TrueColour : ColourDepth::Palette256;
    } else if (colours >= 16) {
        caps.depth = ColourDepth::Ansi16;
    } else if (colours >= 8) {
        caps.depth = ColourDepth::Ansi8;
    } else {
        caps.depth = ColourDepth::Monochrome;
    }
    // Capability returns copies, so these strings outlast the entry freed below.
    caps.enterScreen = Capability("smcup");
    caps.leaveScreen = Capability("rmcup");
    caps.hideCursor = Capability("civis");
    caps.showCursor = Capability("cnorm");
    caps.scrollUp = Capability("ind");
    caps.scrollDown = Capability("ri");
    // Scrolling part of the screen takes all three: setting the region and moving it both ways.
    caps.scrollRegion = !Capability("csr").empty() && !caps.scrollUp.empty() && !caps.scrollDown.empty();
    const std::string mouse = Capability("kmous");
    // The start of a mouse report, as the entry gives it, tells which encoding to expect.
    if (mouse == "\x1b[<") caps.mouse = MouseReports::Sgr;
    else if (mouse == "\x1b[M") caps.mouse = MouseReports::Normal;
    else caps.mouse = MouseReports::None;
    // Only the entry was wanted; nothing else of curses is used.
    del_curterm(cur_term);
    return caps;
}

}  // namespace host
