// The reader's fixed sequence: checks, title, fade, menu, scroll-off, end.
#include "reader/main_sequence.h"

#include <cstring>

#include "reader/article_display.h"
#include "reader/data_file.h"
#include "reader/menu.h"
#include "reader/palette.h"
#include "reader/screen_effects.h"
#include "reader/stored_screens.h"
#include "reader/sys.h"

namespace reader {

namespace {

// Runs the reader from start to exit, each stage leaving the screen and palette ready for the
// next. The menu loop holds control until Escape, and articles are shown from inside it.
constexpr int kTitleWaitMilliseconds = 2500;
constexpr std::size_t kShownScreenBytes = 3000;

void ShowTitle() {
    std::memcpy(TextScreen(), ScreenCells(TitleScreen), kShownScreenBytes);
    // Keys typed earlier are dropped so that they cannot cut the title short.
    FlushKeyboard();
    for (int waited = 0; waited < kTitleWaitMilliseconds && !KeyPressed(); ++waited) {
        ReleaseTimeSlice();
        Delay(1);
    }
}

void ShowEndScreen() {
    SetTextMode();
    ResetAnsi();
    // The copy into screen memory does not move the cursor, so it is placed separately.
    SetCursorPos(19, 1);
    std::memcpy(TextScreen(), ScreenCells(EndScreen), kShownScreenBytes);
    FlushKeyboard();
    TextAttr = 0x07;
}

}  // namespace

void MainSequence() {
    HideCursor();
    FadeInPending = true;
    CheckDataFile();
    SetTextMode();
    HideCursor();
    ShowTitle();
    // The palette must be read before the fade darkens it; ShowMenuScreen fades back in to this
    // copy.
    ReadPalette(SavedPalette);
    FadeOut(SavedPalette);
    FirstEntry = 1;
    MenuRow = 15;
    ShowMenuScreen();
    MenuLoop();
    ScrollOff();
    ShowEndScreen();
    ExitProgram(255);
}

}  // namespace reader
