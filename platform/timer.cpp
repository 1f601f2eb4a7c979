// The BIOS wait, int 15h AH=86h: lets the given time pass.
#include "platform/timer.h"

#include <string>

#include "platform/machine.h"

namespace pc {

void WaitMicroseconds(uint32_t microseconds) {
    Trace("wait " + std::to_string(microseconds));
    if (Host* host = AttachedHost()) host->Present();
    AdvanceTo(NowMicroseconds() + microseconds);
}

}  // namespace pc
