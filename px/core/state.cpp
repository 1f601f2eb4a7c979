// The shared records' storage, the lines of each display mode, and the
// cycles of the display mode and the modem speed.
#include "px/core/state.h"

namespace px {

// The two cycles below write only to Settings; ScreenLines and ScreenLastOffset start out matching
// its default Text25 mode and are not updated here.
SettingsRecord Settings;
BrowserStateRecord BrowserState;
uint8_t* FileList = nullptr;
std::array<uint8_t, kFileListLimit + 1> TagFlags{};
uint16_t ScreenLines = 25;
// Last byte of a 25-line screen at 160 bytes a line: 25 * 160 - 1.
uint16_t ScreenLastOffset = 3999;
uint8_t* ViewerBlock = nullptr;
uint16_t TopLine = 1;
uint16_t LineCount = 0;
bool AbortRequested = false;
bool WideFile = false;

uint16_t LinesOfMode(uint16_t screenMode) {
    switch (screenMode) {
        case mode::Text50: return 50;
        case mode::Vga25: return 100;
        case mode::Vga50: return 200;
        // Text25, Browser and unlisted words all give 25.
        default: return 25;
    }
}

void CycleDisplayMode() {
    uint16_t& displayMode = Settings.DisplayMode;
    switch (displayMode) {
        case mode::Text25: displayMode = mode::Text50; break;
        case mode::Text50: displayMode = mode::Vga25; break;
        case mode::Vga25: displayMode = mode::Vga50; break;
        case mode::Vga50: displayMode = mode::Text25; break;
        // A word outside the cycle, such as mode::Browser, moves on as Text25 does.
        default: displayMode = mode::Text50; break;
    }
}

void CycleSpeed() {
    uint16_t& speed = Settings.Speed;
    switch (speed) {
        case 0: speed = 14400; break;
        case 14400: speed = 9600; break;
        case 9600: speed = 2400; break;
        case 2400: speed = 1200; break;
        case 1200: speed = 0; break;
        // An unlisted speed, say 19200, joins the cycle at 14400, as 0 does.
        default: speed = 14400; break;
    }
}

}  // namespace px
