// The bytes a text terminal sends for keys and the mouse, decoded into
// keyboard BIOS key values and mouse reports.
//
//   ESC [ A..D, ESC O A..D          arrows           ESC [ H, ESC [ F, ESC O H/F  Home, End
//   ESC [ n ~                       1/7 Home, 2 Ins, 3 Del, 4/8 End, 5 PgUp, 6 PgDn,
//                                   11-15 F1-F5, 17-21 F6-F10
//   ESC O P..S, ESC [ [ A..E        F1-F4, F1-F5 (Linux console)
//   ESC [ Z                         Shift-Tab
//   ESC x                           Alt-x (letters and digits)
//   ESC [ < b ; x ; y M/m           SGR mouse report (1006); ESC [ M b x y the older one
//   ESC alone, after a short pause  Escape
//   Ctrl-C                          an interrupt; the suspend character (Ctrl-Z) a suspend
// Modifier parameters (ESC [ 1 ; 5 A) are ignored: the key itself counts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace host {

struct TerminalEvent {
    enum class Kind {
        Key,        // key holds a BIOS key value
        Mouse,      // a mouse report at a text cell
        Interrupt,  // Ctrl-C: the user wants the program ended
        Suspend,    // the terminal's suspend character (Ctrl-Z): stop the program
    };
    Kind kind = Kind::Key;
    uint16_t key = 0;
    // Mouse: the cell (1-based), the buttons held after the report (bit 0
    // left, bit 1 right, bit 2 middle) and the button this report pressed.
    int column = 0;
    int row = 0;
    uint16_t buttons = 0;
    uint16_t pressed = 0;
};

class TerminalInputDecoder {
public:
    // The byte that suspends (the terminal's VSUSP character, read before
    // raw mode took it away); 0 for none.
    void SetSuspendByte(char byte) { suspend_ = byte; }
    // Decodes what it can; an incomplete sequence at the end waits for more.
    void Feed(std::string_view bytes, std::vector<TerminalEvent>& events);
    // No byte came for a while: what waits is taken as typed (a lone ESC is
    // the Escape key, ESC O is Alt-O).
    void Flush(std::vector<TerminalEvent>& events);
    bool Pending() const { return !pending_.empty(); }

private:
    enum class Step { Done, NeedMore };

    Step DecodeOne(std::size_t& used, std::vector<TerminalEvent>& events);
    Step DecodeEscape(std::size_t& used, std::vector<TerminalEvent>& events);
    Step DecodeCsi(std::size_t& used, std::vector<TerminalEvent>& events);
    void MouseReport(int code, int column, int row, bool release, std::vector<TerminalEvent>& events);

    std::string pending_;
    uint16_t buttons_ = 0;
    char suspend_ = 0;
};

}  // namespace host
