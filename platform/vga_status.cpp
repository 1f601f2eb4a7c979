// Input status register 1, port 3DAh: bit 3 is set during the vertical
// retrace, bit 0 while the display is not drawing (here: the same span).
// The display runs at 70 Hz, a frame of 14286 us whose last 1000 us are
// the retrace, counted from power-on on the display's clock (machine.h),
// which keeps 70 frames a second however long the front-end takes to show
// one.
//
// A program polls this port in a loop to wait for the retrace. Each read
// answers for the present moment and then lets time run to the next change
// of bit 3, so a wait for the start and the end of a retrace costs one
// frame of time and a handful of reads, in virtual and in real time alike.
#include "platform/machine.h"
#include "platform/vga.h"

namespace pc::vga {
namespace {

constexpr uint64_t kRetrace_us = 1000;
constexpr uint64_t kRetraceStart_us = kFrame_us - kRetrace_us;

}  // namespace

uint8_t ReadInputStatus1() {
    const uint64_t now = DisplayNow();
    const uint64_t frameStart = now - now % kFrame_us;
    const bool inRetrace = now - frameStart >= kRetraceStart_us;
    if (inRetrace) {
        PresentDisplay();
        AdvanceDisplayTo(frameStart + kFrame_us);
        return 0x09;
    }
    AdvanceDisplayTo(frameStart + kRetraceStart_us);
    return 0x00;
}

}  // namespace pc::vga
