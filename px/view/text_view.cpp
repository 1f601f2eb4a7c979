// The text view: start, render, then the timed wait, the prompt or the
// paging loop with its animated moves, and the clean-up of SCROLL.DAT.
#include "px/core/state.h"
#include "px/view/screen_mode.h"
#include "px/view/text_view.h"

#include "px/render/ansi.h"
#include "px/render/pipe_writer.h"
#include "px/render/render_buffer.h"
#include "px/sys/files.h"
#include "px/sys/services.h"
#include "px/view/centred_box.h"
#include "px/view/colour_modes.h"
#include "px/view/palettes.h"
#include "px/view/scrollback.h"
#include "px/view/wide_view.h"

namespace px {

// The outcome of the latest poll: 0 for no input or a toggle already carried out, kLeaveViewer to
// end, otherwise the key read.
uint16_t ViewerKey = 0;

namespace {

namespace keys {
constexpr uint16_t Enter = 13;
constexpr uint16_t Escape = 27;
constexpr uint16_t G = 'G';
constexpr uint16_t F4 = 0x3E00;
constexpr uint16_t Home = 0x4700;
constexpr uint16_t Up = 0x4800;
constexpr uint16_t PgUp = 0x4900;
constexpr uint16_t Left = 0x4B00;
constexpr uint16_t Right = 0x4D00;
constexpr uint16_t End = 0x4F00;
constexpr uint16_t Down = 0x5000;
constexpr uint16_t PgDn = 0x5100;
}  // namespace keys

constexpr const char* kProcessingLine =
    "|08\xDE\xDB                       |0Fp  r  O  c  e  s  s  i  n  g               "
    "         |08\xDB\xDD\r\n";

constexpr std::string_view kContinuePrompt =
    "|07                   - Press [ENTER] or [ESCAPE] To Continue -    ";
// The length of the leading pipe code, which takes up no screen column.
constexpr uint16_t kPromptCodeLength = 3;

bool TextDisplay() { return mode::IsText(Settings.DisplayMode); }
bool PreviewDisplay() { return mode::IsPreview(Settings.DisplayMode); }

void ShowProcessingBox() { ShowCentredBox(kProcessingLine); }

void BlankPreviewScreen() {
    FillBytes(GraphicsScreen(), 64000, 0);
    FillBytes(TextScreen(), 8000, 0);
    SetDacPalette(VgaPalette.data());
}

// Renders into the scrollback behind the processing box.
void RenderIntoScrollback(const PathText& path) {
    if (TextDisplay()) {
        ShowProcessingBox();
    } else if (PreviewDisplay()) {
        BlankPreviewScreen();
    }
    // SetScreenMode runs only after the render on this path, so the geometry the render and its
    // scrolling rely on is set by hand first.
    ScreenLines = LinesOfMode(Settings.DisplayMode);
    ScreenLastOffset = static_cast<uint16_t>(ScreenLines * kRowBytes - 1);
    RenderFile(path);
    if (!RenderOpened) return;
    EnterPictureMode();
    if (TextDisplay()) {
        ClearTextScreen();
    } else {
        FillBytes(GraphicsScreen(), 64000, 0);
    }
}

void TimedWait() {
    // A render the user broke off also ends whatever sequence this viewing belongs to, without a
    // wait.
    if (RenderAborted) AbortRequested = true;
    if (AbortRequested) return;
    WaitMicroseconds(static_cast<uint32_t>(Settings.SlideSeconds) * 1000000u);
    uint16_t last = 0;
    while (KeyPressed()) last = ReadKey();
    // Keys do not shorten the wait. They are drained after it and the last one decides, so Escape
    // counts only if no other key followed.
    if (last == keys::Escape) AbortRequested = true;
}

// The toggles of the prompt, the polls and the key loop; true when the key was one of them.
bool HandleToggleKey(uint16_t key) {
    switch (key) {
        case 'A': case 'a': ToggleAscii(); return true;
        case 'G': case 'g': ToggleGrey(); return true;
        case 'I': case 'i': ToggleIce(); return true;
        default: return false;
    }
}

void ShowPrompt() {
    if (RenderAborted) AbortRequested = true;
    if (TextDisplay()) {
        // A last row in use is scrolled up by one line, so the prompt does not cover it.
        if (!IsScreenRowBlank(static_cast<uint8_t>(ScreenLines))) BlankLineBelow(true);
        SetCursorPos(static_cast<uint8_t>(ScreenLines), 1);
        WritePipeText(kContinuePrompt);
        const std::string_view visible = kContinuePrompt.substr(kPromptCodeLength);
        // The prompt's characters also go into RenderBuffer, because the ASCII toggle redraws the
        // screen from there and would otherwise wipe them. The attributes of the row are left as
        // they are.
        uint8_t* row = RenderBuffer.data() + (ScreenLines - 1) * kRowBytes;
        for (std::size_t k = 0; k < visible.size(); ++k) {
            row[2 * k] = static_cast<uint8_t>(visible[k]);
        }
    }
    Beep();
    bool escaped = false;
    while (true) {
        if (KeyPressed()) {
            const uint16_t key = ReadKey();
            if (key == keys::Enter) break;
            if (key == keys::Escape) {
                escaped = true;
                break;
            }
            if (!HandleToggleKey(key) && key == keys::F4) CycleSpeed();
        } else if (LeftButtonDown()) {
            WaitButtonsReleased();
            break;
        } else if (MiddleButtonDown()) {
            WaitMiddleRightReleased();
            ToggleGrey();
        } else if (RightButtonDown()) {
            WaitRightReleased();
            escaped = true;
            break;
        } else {
            ReleaseTimeSlice();
        }
    }
    // Outside a slide show either answer ends the sequence; within one, Enter or the left button
    // goes on to the next piece.
    if (escaped || !Settings.SlideShowOn) AbortRequested = true;
}

// The poll before each step of an animated move: go on, stop the move
// (the key is dropped), or leave the viewing.
enum class Step { Go, Stop, Leave };

// The move's own keys do not stop it, so a held key that repeats keeps it going. Two are taken
// because Up and Down stand for Home and End in a wide file.
Step PollStep(uint16_t ownKey, uint16_t otherOwnKey) {
    PollViewerInput();
    if (ViewerKey == kLeaveViewer) return Step::Leave;
    if (ViewerKey != 0 && ViewerKey != ownKey && ViewerKey != otherOwnKey) return Step::Stop;
    return Step::Go;
}

// The TopLine that puts the last line on the bottom row: 100 lines on 25 rows give 76. A shorter
// picture wraps below zero: 10 lines give -14, held as 65522.
uint16_t LastPageTop() { return static_cast<uint16_t>(LineCount - ScreenLines + 1); }

// Each move returns false when the viewing ends.
bool MovePageUp() {
    // The count starts at 1, so a page is at most ScreenLines - 1 steps, 24 on 25 rows, and one
    // line stays in sight.
    for (uint16_t counter = 1; CanMoveBack() && counter != ScreenLines; ++counter) {
        const Step step = PollStep(keys::PgUp, keys::PgUp);
        if (step == Step::Leave) return false;
        if (step == Step::Stop) return true;
        ShowPreviousLine();
    }
    return true;
}

// One counter runs through both loops, so the real lines and the blank ones together make up at
// most a page. In an ordinary file already past its last page top, ShowNextLine refuses to move
// and the counter alone ends the first loop.
bool MovePageDown() {
    PollViewerInput();
    uint16_t counter = 1;
    for (; TopLine != LastPageTop() && counter != ScreenLines; ++counter) {
        const Step step = PollStep(keys::PgDn, keys::PgDn);
        if (step == Step::Leave) return false;
        if (step == Step::Stop) return true;
        ShowNextLine();
    }
    // Only a picture shorter than the screen has its top below the first row here, and only that
    // one is moved on to the centre.
    if (!PictureBelowTop()) return true;
    for (; TopLine != CentredTarget() && counter != ScreenLines; ++counter) {
        const Step step = PollStep(keys::PgDn, keys::PgDn);
        if (step == Step::Leave) return false;
        if (step == Step::Stop) return true;
        BlankLineBelow(true);
    }
    return true;
}

bool MoveHome() {
    // CanMoveBack is false for the wrapped TopLine of a short picture, so a centred one stays
    // where it is.
    while (CanMoveBack()) {
        const Step step = PollStep(keys::Home, keys::Up);
        if (step == Step::Leave) return false;
        if (step == Step::Stop) return true;
        ShowPreviousLine();
    }
    return true;
}

bool MoveEnd() {
    PollViewerInput();
    while (CanMoveForward()) {
        const Step step = PollStep(keys::End, keys::Down);
        if (step == Step::Leave) return false;
        if (step == Step::Stop) return true;
        ShowNextLine();
    }
    if (!PictureBelowTop()) return true;
    // The loop ends on equality, so TopLine must not start beyond the target. Each blank line
    // brings it one nearer.
    while (TopLine != CentredTarget()) {
        const Step step = PollStep(keys::End, keys::Down);
        if (step == Step::Leave) return false;
        if (step == Step::Stop) return true;
        BlankLineBelow(true);
    }
    return true;
}

// The rise from the bottom and, for a short picture, the centring; input
// stops either.
void ScrollIn() {
    TopLine = static_cast<uint16_t>(1 - ScreenLines);
    for (uint16_t i = 0; i < LineCount; ++i) {
        PollScrollIn();
        // Input only cuts the entrance short. Page then beeps and waits for a key as usual, even
        // after Enter or Escape.
        if (ViewerKey != 0) return;
        ShowNextLine();
    }
    if (!PictureBelowTop()) return;
    while (TopLine != CentredTarget()) {
        PollScrollIn();
        if (ViewerKey != 0) return;
        BlankLineBelow(true);
    }
}

// The next input of the key loop: a key, or a button as its key.
uint16_t WaitViewerInput() {
    while (true) {
        if (KeyPressed()) return ReadKey();
        if (LeftButtonDown()) {
            WaitButtonsReleased();
            return keys::Enter;
        }
        if (MiddleButtonDown()) {
            WaitMiddleRightReleased();
            return keys::G;
        }
        if (RightButtonDown()) {
            WaitRightReleased();
            return keys::Escape;
        }
        ReleaseTimeSlice();
    }
}

void Page() {
    if (PreviewDisplay()) {
        // The shades allocated during the render were also written into the VGA tables, so these
        // copies keep their colours.
        ViewPalette = VgaPalette;
        ViewGreyPalette = VgaGreyPalette;
        SetDacPalette(Settings.GreyOn ? ViewGreyPalette.data() : ViewPalette.data());
    }
    ScrollIn();
    Beep();
    while (true) {
        uint16_t key = WaitViewerInput();
        // A single Up or Down in a wide file runs the whole Home or End move.
        if (WideFile && key == keys::Up) key = keys::Home;
        if (WideFile && key == keys::Down) key = keys::End;
        bool stays = true;
        switch (key) {
            case keys::Enter: return;
            case keys::Escape:
                // Escape also raises the abort flags for the caller, whereas Enter just ends this
                // viewing.
                RenderAborted = true;
                AbortRequested = true;
                return;
            case keys::Up:
                if (CanMoveBack()) ShowPreviousLine();
                break;
            case keys::Down:
                if (CanMoveForward()) {
                    ShowNextLine();
                } else if (PictureBelowTop() && TopLine < CentredTarget()) {
                    BlankLineBelow(true);
                }
                break;
            case keys::PgUp: stays = MovePageUp(); break;
            case keys::PgDn: stays = MovePageDown(); break;
            case keys::Home: stays = MoveHome(); break;
            case keys::End: stays = MoveEnd(); break;
            case keys::Left:
                if (WideFile) PanLeft();
                break;
            case keys::Right:
                if (WideFile) PanRight();
                break;
            default: HandleToggleKey(key); break;
        }
        // PollViewerInput has set the abort flags by the time a move returns false.
        if (!stays) return;
    }
}

void CleanUp() {
    if (Settings.ScrollbackOn && !WideFile) {
        // The file is closed before it is erased, since DOS does not reliably delete an open file.
        // ViewTextFile has reopened it by then on the paths that get here.
        RecordClose(ScrollbackFile);
        RecordErase(ScrollbackName);
    }
    if (WideFile) CloseWideFile();
}

}  // namespace

void EnterPictureMode() {
    SetScreenMode(Settings.DisplayMode);
    // This comes after the mode set, which puts the blink setting back to its default.
    SetBrightBackground(Settings.IceOn);
}

// 10 lines on 25 rows give 1 - 15 / 2 = -6, held as 65530, which leaves 7 blank rows above and 8
// below. The callers ask PictureBelowTop first, as the result means nothing for a longer picture.
uint16_t CentredTarget() {
    return static_cast<uint16_t>(1 - (ScreenLines - LineCount) / 2);
}

void ViewTextFile(const PathText& path) {
    // A copy keeps the name steady even if path refers to something that changes during the
    // viewing.
    const PathText file = path;
    if (file.Empty() || !FileExists(file)) return;
    if (WideFile) {
        OpenWideFile(file);
    } else {
        if (Settings.ScrollbackOn) {
            RenderIntoScrollback(file);
        } else {
            ClearTextScreen();
            EnterPictureMode();
            RenderFile(file);
        }
        // A file found but not opened shows nothing and leaves no scratch file.
        if (!RenderOpened) return;
    }

    if (Settings.SlideShowOn && !Settings.ScrollbackOn) {
        TimedWait();
        CleanUp();
        return;
    }
    if (Settings.ScrollbackOn && !WideFile) {
        // The renderer closed the file when it finished; the paging moves need it open for
        // reading. It is reopened even after an aborted render, so that CleanUp can close and
        // erase it.
        RecordReset(ScrollbackFile, ScrollbackName, kRowBytes);
        if (RenderAborted) {
            AbortRequested = true;
            CleanUp();
            return;
        }
    }
    // With the scrollback off, an ordinary picture, or a wide one in a preview mode, leaves
    // nothing to page through and gets the prompt. A wide file in a text mode is paged even then.
    const bool drawnWhole = !Settings.ScrollbackOn && (!WideFile || PreviewDisplay());
    if (RenderAborted || drawnWhole) {
        ShowPrompt();
    } else {
        Page();
    }
    CleanUp();
}

// Enter, Escape and the outer buttons all yield kLeaveViewer, but no abort flag is set, so they
// end the entrance and not the viewing.
void PollScrollIn() {
    ViewerKey = 0;
    if (KeyPressed()) {
        const uint16_t key = ReadKey();
        if (key == keys::Enter || key == keys::Escape) {
            ViewerKey = kLeaveViewer;
        } else if (!HandleToggleKey(key)) {
            ViewerKey = key;
        }
    }
    // A button outranks a key read in the same poll and replaces its result.
    if (LeftButtonDown()) {
        WaitButtonsReleased();
        ViewerKey = kLeaveViewer;
    } else if (MiddleButtonDown()) {
        WaitMiddleRightReleased();
        ToggleGrey();
        ViewerKey = 0;
    } else if (RightButtonDown()) {
        WaitRightReleased();
        ViewerKey = kLeaveViewer;
    }
}

// Here only Escape and the right button leave, and they set the abort flags too. Enter is returned
// as an ordinary key, which stops a move, and the left button is not looked at.
void PollViewerInput() {
    ViewerKey = 0;
    if (KeyPressed()) {
        const uint16_t key = ReadKey();
        if (key == keys::Escape) {
            ViewerKey = kLeaveViewer;
            RenderAborted = true;
            AbortRequested = true;
        } else if (!HandleToggleKey(key)) {
            ViewerKey = key;
        }
    }
    if (RightButtonDown()) {
        WaitRightReleased();
        ViewerKey = kLeaveViewer;
        RenderAborted = true;
        AbortRequested = true;
    } else if (MiddleButtonDown()) {
        WaitMiddleRightReleased();
        ToggleGrey();
        ViewerKey = 0;
    }
}

void TakeViewAllEscape() {
    if (!Settings.ViewAllOn) return;
    // The whole key queue is emptied, and an Escape anywhere in it counts, not just the last key.
    while (KeyPressed()) {
        if (ReadKey() == keys::Escape) AbortRequested = true;
    }
}

// Holds the program for a tenth of a second: 50 ms of silence, then 50 ms of tone.
void Beep() {
    WaitMicroseconds(50000);
    Sound(1000);
    WaitMicroseconds(50000);
    NoSound();
}

}  // namespace px
