// The headless front-end: no window, no terminal. Time is virtual, input
// comes from the key script and the display is seen only through dumps.
#pragma once

#include "host/common/script_player.h"
#include "host/common/stop_signals.h"
#include "platform/machine.h"

namespace host {

// SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program at its next look at
// the keyboard, or between the pieces of a long copy, with status 128 +
// signal, as in the terminal, so that what it made (a scratch file, a copy
// not yet whole) goes as on any other end.
class HeadlessHost : public pc::Host {
public:
    explicit HeadlessHost(ScriptPlayer& player) : player_(player) { InstallStopSignals(nullptr, true); }
    ~HeadlessHost() override { RestoreStopSignals(); }
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    void Idle() override {
        ThrowOnStopSignal();
        player_.Idle();
    }
    void Poll() override {
        ThrowOnStopSignal();
        player_.Poll();
    }
    void Busy() override { ThrowOnStopSignal(); }

private:
    ScriptPlayer& player_;
};

}  // namespace host
