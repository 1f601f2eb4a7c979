// A Microsoft-compatible mouse driver (int 33h), functions 0 to 4 and 0Dh,
// or no driver at all (MachineConfig::mousePresent false: function 0 answers
// AX = 0 and nothing else reacts).
//
// Positions are the driver's virtual screen: 640 x 200 in the text and
// graphics modes, 8 x 8 units a text cell in 80x25 (column = x/8 + 1,
// row = y/8 + 1).
#pragma once

#include <cstdint>

namespace pc {

struct MouseResetResult {
    uint16_t ax = 0;       // FFFFh when a driver is installed, else 0
    uint16_t buttons = 0;  // 2 or 3
};
struct MouseState {
    uint16_t buttons = 0;  // bit 0 left, bit 1 right, bit 2 middle
    uint16_t x = 0;
    uint16_t y = 0;
};

MouseResetResult MouseReset();  // AX=0000h; also hides the pointer
void MouseShowPointer();        // AX=0001h
void MouseHidePointer();        // AX=0002h
MouseState MouseGetState();     // AX=0003h; polls the host
void MouseSetPosition(uint16_t x, uint16_t y);  // AX=0004h
void MouseLightPenOn();         // AX=000Dh
bool MousePointerVisible();

// The host's side. A press holds the button down until the program has seen
// it down once through MouseGetState; the next read shows it released.
enum class MouseButton { Left = 1, Right = 2, Middle = 4 };
void MouseHostMoveTo(uint16_t x, uint16_t y);
void MouseHostClick(MouseButton button);
// Front-ends with a real mouse report the button state directly.
void MouseHostSetButtons(uint16_t buttons);

}  // namespace pc
