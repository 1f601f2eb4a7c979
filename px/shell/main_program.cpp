// The main program: start-up, the scan, then the view-all mode or the
// event loop, which ends the program on Escape.
#include "px/shell/main_program.h"

#include "px/shell/file_list.h"
#include "px/shell/state.h"
#include "px/shell/viewing.h"
#include "px/sys/services.h"

namespace px {

namespace {

constexpr uint16_t kLeftClick = 0;
constexpr uint16_t kGreyKey = 0x47;
constexpr uint16_t kEscape = 27;

// Waits for a key or a mouse button and leaves it in KeyCode; a button
// counts once, when it has been released again.
void WaitForEvent() {
    for (;;) {
        if (KeyPressed()) {
            BrowserState.KeyCode = ReadKey();
            return;
        }
        if (LeftButtonDown()) {
            WaitButtonsReleased();
            BrowserState.KeyCode = kLeftClick;
            return;
        }
        if (MiddleButtonDown()) {
            WaitMiddleRightReleased();
            BrowserState.KeyCode = kGreyKey;
            return;
        }
        if (RightButtonDown()) {
            WaitRightReleased();
            BrowserState.KeyCode = kEscape;
            return;
        }
        ReleaseTimeSlice();
    }
}

}  // namespace

void MainProgram() {
    ParseCommandLine();
    ScanFiles();
    if (Settings.ViewAllOn) RunViewAll();
    for (;;) {
        WaitButtonsReleased();
        WaitMiddleRightReleased();
        WaitRightReleased();
        WaitForEvent();
        if (BrowserState.KeyCode == kEscape) ExitProgram();
    }
}

}  // namespace px
