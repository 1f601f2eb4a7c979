// The terminal front-end: the program's text screen drawn into the text
// terminal on stdin/stdout (raw mode, the alternate screen, colours from
// the DAC), keys and mouse reports read from it, real time.
//
// What the terminal can do and how it is told (cursor addressing, clearing,
// colours and attributes, alternate screen, scroll region, mouse reports)
// comes from its terminfo entry; a terminal that cannot place the cursor
// (dumb, or one terminfo does not know) is refused. Only what changed is
// written: the cells that differ from the last frame, and a band of rows
// that moved as the terminal's own scroll.
//
// The terminal is given back as it was on every way out: the destructor,
// exit(), a fatal signal, and SIGINT/SIGTERM/SIGHUP/SIGQUIT (the program is
// ended at its next look at the keyboard with status 128 + signal; see
// host/common/stop_signals.h). Ctrl-C ends the program with status 130.
// The suspend character (Ctrl-Z) and SIGTSTP stop it as they stop any
// full-screen program: the terminal is given back first. Whenever it is
// continued (and when it starts), the next look asks whether its process
// group is the terminal's foreground one: then the terminal is taken again
// and drawn whole; else (started with &, continued with bg or by SIGCONT
// from outside) it stops itself with SIGTTOU until it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/common/real_time.h"
#include "host/terminal/screen_capture.h"
#include "host/terminal/terminal_capabilities.h"
#include "host/terminal/terminal_input.h"
#include "host/terminal/terminal_screen.h"
#include "platform/machine.h"

namespace host {

class TerminalHost : public pc::Host {
public:
    // Whether stdin and stdout are both terminals.
    static bool Available();
    // Takes the terminal, with mouse reporting when the machine has a mouse;
    // nullptr with a message when it cannot.
    static std::unique_ptr<TerminalHost> Open(ScriptPlayer& player, bool mouse, std::string& error);
    ~TerminalHost() override;

    void Idle() override;
    void Poll() override;
    void Present() override;
    void Tone(uint16_t hertz) override;
    // A stop signal ends the program in a long copy as at a look.
    void Busy() override;

private:
    TerminalHost(ScriptPlayer& player, const TerminalCapabilities& caps);

    // Reads what the terminal sent, waiting up to wait_ms for it.
    void ReadInput(int wait_ms);
    void Deliver(const TerminalEvent& event);
    void CheckSignals();
    void Draw();
    void DrawIfDue();

    TypeAhead typeAhead_;
    TerminalInputDecoder decoder_;
    TerminalFrames frames_;
    Capture shown_;
    std::vector<TerminalEvent> events_;
    int columns_ = 80;
    int rows_ = 25;
    uint64_t lastRead_us_ = 0;
    uint64_t lastByte_us_ = 0;
    uint64_t lastDraw_us_ = 0;
    bool drawn_ = false;
};

}  // namespace host
