// The headless front-end: no window, no terminal. Time is virtual, input
// comes from the key script and the display is seen only through dumps.
#pragma once

#include "host/common/script_player.h"
#include "platform/machine.h"

namespace host {

class HeadlessHost : public pc::Host {
public:
    explicit HeadlessHost(ScriptPlayer& player) : player_(player) {}

    void Idle() override { player_.Idle(); }
    void Poll() override { player_.Poll(); }

private:
    ScriptPlayer& player_;
};

}  // namespace host
