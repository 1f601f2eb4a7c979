// The mouse driver (int 33h). Without a driver every service does nothing
// and every query answers 0 or false.
#include "platform/machine.h"
#include "platform/mouse.h"
#include "px/sys/service_addresses.h"
#include "px/sys/services.h"

namespace px {

bool MousePresent = false;
uint8_t MouseButtonCount = 0;

namespace {

bool PointerHiddenSinceReset = false;

// The driver's state as read at one moment. Queries made before time
// passes or the program idles (one poll asking for the left, the middle and
// then the right button) see the same state, as they do on a machine whose
// buttons stay down far longer than a poll takes; the emulated driver shows
// a click to one read only.
struct StateReading {
    bool valid = false;
    uint64_t at_us = 0;
    uint32_t idleCalls = 0;
    pc::MouseState state;
};
StateReading LastReading;

const pc::MouseState& State() {
    uint64_t now_us = pc::NowMicroseconds();
    uint32_t idleCalls = IdleCalls();
    if (!LastReading.valid || LastReading.at_us != now_us || LastReading.idleCalls != idleCalls) {
        LastReading = {true, now_us, idleCalls, pc::MouseGetState()};
    }
    return LastReading.state;
}

constexpr uint16_t kLeft = 0x01;
constexpr uint16_t kRight = 0x02;
constexpr uint16_t kMiddle = 0x04;

uint16_t Buttons() { return MousePresent ? State().buttons : 0; }

// Each look of a wait is a new reading of the driver; the program idles
// only while the button is still down.
void WaitReleased(uint16_t button) {
    for (;;) {
        LastReading.valid = false;
        if ((Buttons() & button) == 0) return;
        ReleaseTimeSlice();
    }
}

void FinishWait() {
    if (MousePresent) pc::MouseLightPenOn();
}

}  // namespace

void MouseReset() {
    LastReading.valid = false;
    pc::MouseResetResult result = pc::MouseReset();
    MousePresent = result.ax != 0;
    MouseButtonCount = MousePresent ? (result.buttons == 3 ? 3 : 2) : 0;
    PointerHiddenSinceReset = true;
}

void MouseShow() {
    if (!MousePresent) return;
    pc::MouseShowPointer();
    PointerHiddenSinceReset = false;
}

void MouseHide() {
    if (!MousePresent || PointerHiddenSinceReset) return;
    pc::MouseHidePointer();
}

uint16_t MouseX() { return MousePresent ? State().x : 0; }
uint16_t MouseY() { return MousePresent ? State().y : 0; }

void MouseSetPos(uint16_t y, uint16_t x) {
    if (!MousePresent) return;
    pc::MouseSetPosition(x, y);
    LastReading.valid = false;
}

bool LeftButtonDown() { return (Buttons() & kLeft) != 0; }
bool RightButtonDown() { return (Buttons() & kRight) != 0; }
bool MiddleButtonDown() { return (Buttons() & kMiddle) != 0; }

void WaitButtonsReleased() {
    if (!MousePresent) return;
    WaitReleased(kLeft);
    WaitReleased(kMiddle);
    WaitReleased(kRight);
    FinishWait();
}

void WaitMiddleRightReleased() {
    if (!MousePresent) return;
    WaitReleased(kMiddle);
    WaitReleased(kRight);
    FinishWait();
}

void WaitRightReleased() {
    if (!MousePresent) return;
    WaitReleased(kRight);
    FinishWait();
}

}  // namespace px
