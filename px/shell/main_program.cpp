// The main program: start-up, the scan, then the view-all mode or the
// browser: its screen, the event loop and the decision after each event to
// stay, rebuild the screen from the snapshot, scan again or end.
#include "px/shell/main_program.h"

#include "px/shell/browser.h"
#include "px/shell/file_list.h"
#include "px/shell/file_ops.h"
#include "px/shell/key_codes.h"
#include "px/shell/screens.h"
#include "px/shell/state.h"
#include "px/shell/status_panel.h"
#include "px/shell/viewing.h"
#include "px/sys/services.h"

namespace px {

namespace {

constexpr uint16_t kStartMouseX = 320;
constexpr uint16_t kStartMouseY = 96;

// The mouse position of the last event, in the driver's pixel units.
uint16_t EventMouseX = kStartMouseX;
uint16_t EventMouseY = kStartMouseY;

Key CurrentKey() { return KeyOf(BrowserState.KeyCode); }

// Waits for a key or a mouse button and leaves it in KeyCode, refreshing
// the clock meanwhile; a button counts once it has been released.
void WaitForEvent() {
    for (;;) {
        UpdateClock();
        if (KeyPressed()) {
            BrowserState.KeyCode = ReadKey();
            return;
        }
        if (LeftButtonDown()) {
            WaitButtonsReleased();
            BrowserState.KeyCode = KeyValue(Key::Click);
            return;
        }
        if (MiddleButtonDown()) {
            WaitMiddleRightReleased();
            BrowserState.KeyCode = KeyValue(Key::UpperG);
            return;
        }
        if (RightButtonDown()) {
            WaitRightReleased();
            BrowserState.KeyCode = KeyValue(Key::Escape);
            return;
        }
        ReleaseTimeSlice();
    }
}

// The browser from scratch when the highlight is on the first file (or the
// list is empty); otherwise the snapshot carries the page and highlight.
void RedrawBrowser() {
    if (BrowserState.CurrentIndex < 2) {
        SetScreenMode(mode::Browser);
        ClearTextScreen();
        ShowMainScreen();
        BrowserState.CursorRow = kFirstCellRow;
        BrowserState.CursorColumn = kFirstCellColumn;
        ShowListPage(1);
        if (BrowserState.FileCount > 0) HighlightCell(kFirstCellRow, kFirstCellColumn, 1);
        SaveSnapshot();
    }
    ForgetClockTexts();
    RestoreSnapshot();
    UpdateClock();
    RedrawStatusFields();
    if (BrowserState.FileCount > 0) {
        ForgetPanelTexts();
        RefreshFileInfo();
    }
}

bool HidesPointer(Key key) {
    switch (key) {
        case Key::Enter: return BrowserState.FileCount > 0;
        case Key::AltC:
        case Key::AltD:
        case Key::AltM:
        case Key::Escape:
        case Key::F1:
        case Key::F5:
        case Key::F7: return true;
        default: return false;
    }
}

void DispatchListKey() {
    switch (CurrentKey()) {
        case Key::Enter: ViewSelection(); break;
        case Key::Space: ToggleTag(); break;
        case Key::Up: MoveUp(); break;
        case Key::Down: MoveDown(); break;
        case Key::Left: MoveLeft(); break;
        case Key::Right: MoveRight(); break;
        case Key::Home: MoveHome(); break;
        case Key::End: MoveEnd(); break;
        case Key::AltC: CopyTagged(); break;
        case Key::AltD: DeleteTagged(); break;
        case Key::AltM: MoveTagged(); break;
        default: break;
    }
}

void DispatchGeneralKey() {
    switch (CurrentKey()) {
        case Key::F1: ShowHelp(); break;
        case Key::F2:
            CycleDisplayMode();
            RedrawDisplayModeField();
            break;
        case Key::F3: ToggleScrollbackField(); break;
        case Key::F4:
            CycleSpeed();
            RedrawSpeedField();
            break;
        case Key::F5: EditFileMask(); break;
        case Key::F6: ToggleSlideShowField(); break;
        case Key::F7: EditBrowseDir(); break;
        case Key::UpperG:
        case Key::LowerG: ToggleGreyField(); break;
        case Key::UpperA:
        case Key::LowerA: ToggleAsciiField(); break;
        case Key::UpperI:
        case Key::LowerI: ToggleIceField(); break;
        default: break;
    }
}

bool LeavesEventLoop(Key key) {
    switch (key) {
        case Key::Enter:
        case Key::AltD:
        case Key::AltC:
        case Key::AltM:
        case Key::F1:
        case Key::F5:
        case Key::F7: return true;
        default: return false;
    }
}

// Handles events until one that leaves the browser's live screen: Escape,
// a view, a help screen, a file operation or a new mask or path. The
// screen is saved as the snapshot after every other event.
void RunEventLoop() {
    for (;;) {
        MouseSetPos(EventMouseY, EventMouseX);
        MouseShow();
        WaitButtonsReleased();
        WaitMiddleRightReleased();
        WaitRightReleased();
        WaitForEvent();
        EventMouseX = MouseX();
        EventMouseY = MouseY();
        if (CurrentKey() == Key::Click) ClickToKey(EventMouseY, EventMouseX);
        if (HidesPointer(CurrentKey())) MouseHide();
        if (BrowserState.FileCount > 0) DispatchListKey();
        if (CurrentKey() == Key::Enter && BrowserState.FileCount == 0) {
            BrowserState.KeyCode = 0;
        } else if (CurrentKey() == Key::Escape) {
            return;
        } else {
            DispatchGeneralKey();
        }
        if (LeavesEventLoop(CurrentKey())) return;
        SaveSnapshot();
    }
}

bool ScansAgain(Key key) {
    return key == Key::AltD || key == Key::AltM || key == Key::F5 || key == Key::F7;
}

}  // namespace

void MainProgram() {
    ParseCommandLine();
    for (;;) {
        ScanFiles();
        if (Settings.ViewAllOn) RunViewAll();
        EventMouseX = kStartMouseX;
        EventMouseY = kStartMouseY;
        do {
            RedrawBrowser();
            RunEventLoop();
            if (CurrentKey() == Key::Escape) ExitProgram();
        } while (!ScansAgain(CurrentKey()));
    }
}

}  // namespace px
