// The records every part of PX shares: the user settings with their cycles,
// the browser state and the file list, the screen geometry of the current
// mode, the viewer block, and the flags of the viewing sequence. Each part
// that owns a record keeps it up to date; every part may read it.
#pragma once

#include <array>
#include <cstdint>

#include "px/sys/text.h"

namespace px {

// Display-mode words.
namespace mode {
constexpr uint16_t Browser = 0x0003;
constexpr uint16_t Text25 = 0x8025;
constexpr uint16_t Text50 = 0x8050;
constexpr uint16_t Vga25 = 0x3225;
constexpr uint16_t Vga50 = 0x3250;
constexpr bool IsText(uint16_t m) { return (m & 0x8000) != 0; }
constexpr bool IsPreview(uint16_t m) { return (m & 0x3200) == 0x3200; }
}  // namespace mode

struct SettingsRecord {
    uint16_t DisplayMode = mode::Text25;
    bool ScrollbackOn = true;
    bool SlideShowOn = false;
    uint8_t SlideSeconds = 0;
    bool AsciiOn = false;
    bool GreyOn = false;
    bool IceOn = true;
    uint16_t Speed = 0;
    bool ViewAllOn = false;
    uint8_t LoopCount = 0;
};
extern SettingsRecord Settings;

constexpr uint16_t kFileListLimit = 5000;
constexpr uint16_t kFileEntryBytes = 13;

struct BrowserStateRecord {
    PathText BrowseDir;       // always ends in a backslash after start-up
    Text<12> FileMask;        // the one-character text "\0" is the default marker
    uint16_t FileCount = 0;
    uint16_t CurrentIndex = 0;
    uint8_t CursorRow = 18;
    uint8_t CursorColumn = 10;
    uint16_t KeyCode = 0;
};
extern BrowserStateRecord BrowserState;

// The FileList lives at the start of the 64 KB block; entry i (1-based) at
// (i - 1) * 13: a length byte and 12 name bytes.
extern uint8_t* FileList;
extern std::array<uint8_t, kFileListLimit + 1> TagFlags;  // index 1..5000

// Screen geometry of the current mode.
extern uint16_t ScreenLines;
extern uint16_t ScreenLastOffset;

// The 16 KB viewer block (the attribute store of the ASCII view).
extern uint8_t* ViewerBlock;

// The numbering of the viewing window over a rendered picture's lines:
// 16-bit; values above 64000 stand for negative positions (65535 is -1), so
// pictures stay below 64000 lines.
constexpr uint16_t kNegativeLines = 64000;
// The longest picture, text or 160-column: a file's first 63,999 lines are
// kept and shown, and the rest of it is not read.
constexpr uint16_t kMaxPictureLines = kNegativeLines - 1;
extern uint16_t TopLine;
extern uint16_t LineCount;

// The viewing sequence's flags: the user asked to stop the sequence; the
// file being viewed is a 160-column one.
extern bool AbortRequested;
extern bool WideFile;

// Text lines of a display mode (25, 50, 100, 200; the browser's own 25).
uint16_t LinesOfMode(uint16_t screenMode);
// The next display mode (F2) and the next modem speed (F4).
void CycleDisplayMode();
void CycleSpeed();

}  // namespace px
