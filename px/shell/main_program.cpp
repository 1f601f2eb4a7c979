// The main program: start-up, the scan, then the view-all mode or the
// browser: its screen, the event loop and the decision after each event to
// stay, rebuild the screen from the snapshot, scan again or end.
#include "px/shell/main_program.h"

#include "px/core/state.h"
#include "px/shell/browser.h"
#include "px/shell/file_list.h"
#include "px/shell/file_ops.h"
#include "px/shell/key_codes.h"
#include "px/shell/screens.h"
#include "px/shell/startup.h"
#include "px/shell/status_panel.h"
#include "px/shell/viewing.h"
#include "px/sys/services.h"
#include "px/view/screen_mode.h"

namespace px {

PathText StartFile;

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

// The browser screen from scratch with the page that starts at pageStart
// and the highlight where the browser state has it, saved as the snapshot.
void DrawBrowser(uint16_t pageStart) {
    SetScreenMode(mode::Browser);
    ClearTextScreen();
    ShowMainScreen();
    ShowListPage(pageStart);
    if (BrowserState.FileCount > 0) {
        HighlightCell(BrowserState.CursorRow, BrowserState.CursorColumn, BrowserState.CurrentIndex);
    }
    SaveSnapshot();
}

// The browser from scratch when the highlight is on the first file (or the
// list is empty); otherwise the snapshot carries the page and highlight.
void RedrawBrowser() {
    if (BrowserState.CurrentIndex < 2) {
        BrowserState.CursorRow = kFirstCellRow;
        BrowserState.CursorColumn = kFirstCellColumn;
        DrawBrowser(1);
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

// The entry of the list that is the start file, or 0.
uint16_t StartFileEntry() {
    const PathText wanted = UpperCase(StartFile);
    for (uint16_t i = 1; i <= BrowserState.FileCount; ++i) {
        PathText path = BrowserState.BrowseDir;
        path.Append(FileListName(i).view());
        if (UpperCase(path) == wanted) return i;
    }
    return 0;
}

// Shows the start file over the browser with the highlight on it, as Enter
// there would; by itself when the list does not hold it.
void ViewStartFile() {
    const uint16_t entry = StartFileEntry();
    if (entry == 0) {
        ViewFile(StartFile);
        SetScreenMode(mode::Browser);
    } else {
        DrawBrowser(PlaceHighlight(entry));
        ViewSelection();
    }
    StartFile.Clear();
}

}  // namespace

void MainProgram() {
    ParseCommandLine();
    if (!StartFile.Empty() && IsDefaultMask(BrowserState.FileMask)) BrowserState.FileMask.Assign("*.*");
    for (;;) {
        ScanFiles();
        if (Settings.ViewAllOn) RunViewAll();
        EventMouseX = kStartMouseX;
        EventMouseY = kStartMouseY;
        if (!StartFile.Empty()) ViewStartFile();
        do {
            RedrawBrowser();
            RunEventLoop();
            if (CurrentKey() == Key::Escape) ExitProgram();
        } while (!ScansAgain(CurrentKey()));
    }
}

}  // namespace px
