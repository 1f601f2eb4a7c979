// The VGA attribute controller as far as the display uses it: the sixteen
// palette registers that map a colour (0-15) to a DAC register, and the
// blink bit of the mode control register, which decides whether bit 7 of a
// text attribute blinks the character or brightens the background. The BIOS
// function 1003h switches the blink bit.
#include <array>

#include "platform/machine.h"
#include "platform/video.h"
#include "platform/vga.h"

namespace pc {
namespace {

using Map = std::array<uint8_t, 16>;

constexpr Map kTextMap = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
constexpr Map kPlanarMap = {0, 1, 2, 3, 4, 5, 6, 7, 16, 17, 18, 19, 20, 21, 22, 23};
constexpr Map kLinearMap = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

Map gMap = kTextMap;
bool gBlink = true;

}  // namespace

void VideoSetBlink(bool blink) {
    gBlink = blink;
    Trace(blink ? "blink on" : "blink off");
}

bool VideoBlinkEnabled() { return gBlink; }

uint8_t AttributePaletteRegister(int colour) { return gMap[static_cast<std::size_t>(colour & 15)]; }

uint8_t TextModeAttributeRegister(int colour) { return kTextMap[static_cast<std::size_t>(colour & 15)]; }

namespace vga {

void LoadDefaultAttributes(uint8_t mode) {
    switch (mode) {
    case 0x0D: gMap = kPlanarMap; break;
    case 0x13: gMap = kLinearMap; break;
    default: gMap = kTextMap; break;
    }
}

void ResetBlink() { gBlink = true; }

}  // namespace vga
}  // namespace pc
