// The BIOS wait, int 15h AH=86h: lets the given time pass.
#include "platform/timer.h"

#include <string>

#include "platform/machine.h"

namespace pc {

void WaitMicroseconds(uint32_t microseconds) {
    const uint64_t begun = NowMicroseconds();
    Trace("wait " + std::to_string(microseconds));
    // Showing the screen is part of the wait, not added to it.
    if (Host* host = AttachedHost()) host->Present();
    WaitFrom(begun, microseconds);
}

}  // namespace pc
