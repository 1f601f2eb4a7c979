// The mouse driver (int 33h). Without a driver every service does nothing
// and every query answers 0 or false.
#include "platform/mouse.h"
#include "px/sys/services.h"

namespace px {

bool MousePresent = false;
uint8_t MouseButtonCount = 0;

namespace {

bool PointerHiddenSinceReset = false;

constexpr uint16_t kLeft = 0x01;
constexpr uint16_t kRight = 0x02;
constexpr uint16_t kMiddle = 0x04;

uint16_t Buttons() { return MousePresent ? pc::MouseGetState().buttons : 0; }

void WaitReleased(uint16_t button) {
    while ((Buttons() & button) != 0) ReleaseTimeSlice();
}

void FinishWait() {
    if (MousePresent) pc::MouseLightPenOn();
}

}  // namespace

void MouseReset() {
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

uint16_t MouseX() { return MousePresent ? pc::MouseGetState().x : 0; }
uint16_t MouseY() { return MousePresent ? pc::MouseGetState().y : 0; }

void MouseSetPos(uint16_t y, uint16_t x) {
    if (MousePresent) pc::MouseSetPosition(x, y);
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
