// A Microsoft-compatible mouse driver, int 33h: reset (0), show and hide
// the pointer (1, 2; a counter, the pointer shows at 0), state (3), set
// position (4) and light-pen emulation on (0Dh), on a virtual screen of
// 640x200. Without a driver (MachineConfig::mousePresent false) function 0
// answers AX = 0 and every other function does nothing.
//
// A click from the front-end holds its button down until the program has
// read the state once; the read after that shows it released, so a click
// between two polls is never lost.
#include "platform/mouse.h"

#include <algorithm>

#include "platform/internal.h"
#include "platform/machine.h"

namespace pc {
namespace {

constexpr uint16_t kMaxX = 639;
constexpr uint16_t kMaxY = 199;

bool gPresent = true;
int gPointerCounter = -1;
uint16_t gX = 320;
uint16_t gY = 100;
uint16_t gHostButtons = 0;
uint16_t gClicked = 0;
bool gLightPen = false;

}  // namespace

namespace internal {

void ResetMouse(const MachineConfig& config) {
    gPresent = config.mousePresent;
    gPointerCounter = -1;
    gX = 320;
    gY = 100;
    gHostButtons = 0;
    gClicked = 0;
    gLightPen = false;
}

}  // namespace internal

MouseResetResult MouseReset() {
    if (!gPresent) return {};
    gPointerCounter = -1;
    gX = 320;
    gY = 100;
    gLightPen = false;
    return {0xFFFF, 2};
}

void MouseShowPointer() {
    if (gPresent && gPointerCounter < 0) ++gPointerCounter;
}

void MouseHidePointer() {
    if (gPresent) --gPointerCounter;
}

bool MousePointerVisible() { return gPresent && gPointerCounter == 0; }

MouseState MouseGetState() {
    internal::PollHost();
    if (!gPresent) return {};
    const MouseState state{static_cast<uint16_t>(gHostButtons | gClicked), gX, gY};
    gClicked = 0;
    return state;
}

void MouseSetPosition(uint16_t x, uint16_t y) {
    if (!gPresent) return;
    gX = std::min(x, kMaxX);
    gY = std::min(y, kMaxY);
}

void MouseLightPenOn() {
    if (gPresent) gLightPen = true;
}

void MouseHostMoveTo(uint16_t x, uint16_t y) {
    gX = std::min(x, kMaxX);
    gY = std::min(y, kMaxY);
}

void MouseHostClick(MouseButton button) {
    if (gPresent) gClicked |= static_cast<uint16_t>(button);
}

void MouseHostSetButtons(uint16_t buttons) { gHostButtons = buttons & 7; }

}  // namespace pc
