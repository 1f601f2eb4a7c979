// The status panel.
#include "px/shell/status_panel.h"

#include <cstdint>
#include <string_view>

#include "px/core/state.h"
#include "px/render/pipe_writer.h"
#include "px/shell/field_text.h"
#include "px/shell/file_list.h"
#include "px/shell/line_input.h"
#include "px/sys/services.h"

namespace px {

namespace {

// Draws the settings fields of the browser's frame and changes the settings behind them. Each
// redraw function turns a current setting into text and writes it at a fixed row and column, so a
// toggle flips its flag in Settings and then calls the matching redraw. Typed fields are blanked,
// read with LineInput and passed on; an empty entry brings the old text back. Rows and columns
// count from 1.
constexpr uint8_t kFieldAttribute = 0x7F;
constexpr uint16_t kFieldBlank = 0x7F20;
constexpr uint8_t kMaskRow = 1;
constexpr uint8_t kMaskColumn = 68;
constexpr uint8_t kMaskWidth = 10;
constexpr uint8_t kPathRow = 24;
constexpr uint8_t kPathColumn = 12;
constexpr uint8_t kPathWidth = 65;
constexpr uint8_t kPathInputLength = 63;

void WriteField(uint8_t row, uint8_t column, std::string_view text) {
    // The pipe code sets the same colour that kFieldAttribute gives the literal fields. The text
    // goes through the pipe writer too, so only fixed strings are passed here.
    LineText line("|7F");
    line.Append(text);
    SetCursorPos(row, column);
    WritePipeText(line);
}

void BlankField(uint8_t row, uint8_t column, uint8_t width) {
    // A screen row takes 160 bytes, 80 cells of character and attribute. Row 24, column 12 gives
    // 23 * 160 + 11 * 2 = 3702.
    FillWords(TextScreen() + (row - 1) * 160 + (column - 1) * 2, width, kFieldBlank);
}

// Both words are eight characters long, so either one fully covers the other when a toggle
// redraws.
std::string_view ActiveText(bool on) { return on ? " active " : "inactive"; }

std::string_view DisplayModeText(uint16_t displayMode) {
    switch (displayMode) {
        case mode::Text25: return "80x25";
        case mode::Text50: return "80x50";
        case mode::Vga25: return "VGA25";
        case mode::Vga50: return "VGA50";
        // An unlisted mode yields no text, so the field keeps whatever was on the screen.
        default: return "";
    }
}

std::string_view SpeedText(uint16_t speed) {
    switch (speed) {
        case 0: return "1";
        case 14400: return "2";
        case 9600: return "3";
        case 2400: return "4";
        case 1200: return "5";
        default: return "";
    }
}

// Blanks a typed field and leaves the cursor at its start in the field's
// colour, with the text cursor shown, for LineInput.
void StartInput(uint8_t row, uint8_t column, uint8_t width) {
    BlankField(row, column, width);
    SetCursorPos(row, column);
    WritePipeText("|7F");
    NormalCursor();
}

}  // namespace

void RedrawDisplayModeField() { WriteField(2, 20, DisplayModeText(Settings.DisplayMode)); }
void RedrawScrollbackField() { WriteField(1, 43, ActiveText(Settings.ScrollbackOn)); }
void RedrawSpeedField() { WriteField(2, 38, SpeedText(Settings.Speed)); }

// The mask and the path may hold any byte the user typed or the command
// line gave, so they are drawn literally.
void RedrawFileMaskField() {
    const Text<12>& mask = BrowserState.FileMask;
    WriteFieldText(kMaskRow, kMaskColumn, kMaskWidth, kFieldAttribute,
                   IsDefaultMask(mask) ? "default" : mask.view());
}

void RedrawSlideShowField() { WriteField(2, 69, ActiveText(Settings.SlideShowOn)); }

// A directory longer than the field (one given on the command line) is cut
// at the field's end instead of running over the bar below.
void RedrawPathField() {
    WriteFieldText(kPathRow, kPathColumn, kPathWidth, kFieldAttribute, BrowserState.BrowseDir.view());
}

void RedrawIceField() { WriteField(25, 16, ActiveText(Settings.IceOn)); }
void RedrawGreyField() { WriteField(25, 40, ActiveText(Settings.GreyOn)); }
void RedrawAsciiField() { WriteField(25, 59, ActiveText(Settings.AsciiOn)); }

void RedrawStatusFields() {
    RedrawDisplayModeField();
    RedrawScrollbackField();
    RedrawSpeedField();
    RedrawFileMaskField();
    RedrawSlideShowField();
    RedrawPathField();
    RedrawIceField();
    RedrawGreyField();
    RedrawAsciiField();
}

void ToggleScrollbackField() {
    Settings.ScrollbackOn = !Settings.ScrollbackOn;
    RedrawScrollbackField();
}
void ToggleSlideShowField() {
    Settings.SlideShowOn = !Settings.SlideShowOn;
    RedrawSlideShowField();
}
void ToggleGreyField() {
    Settings.GreyOn = !Settings.GreyOn;
    RedrawGreyField();
}
void ToggleAsciiField() {
    Settings.AsciiOn = !Settings.AsciiOn;
    RedrawAsciiField();
}
void ToggleIceField() {
    Settings.IceOn = !Settings.IceOn;
    RedrawIceField();
}

void EditFileMask() {
    StartInput(kMaskRow, kMaskColumn, kMaskWidth);
    const LineText typed = LineInput(kMaskWidth);
    HideCursor();
    if (!typed.Empty()) {
        TakeFileSpec(typed.view());
        return;
    }
    // StartInput wiped the field, so the mask still in force has to be drawn again.
    RedrawFileMaskField();
    BrowserState.KeyCode = 0;
}

void EditBrowseDir() {
    StartInput(kPathRow, kPathColumn, kPathWidth);
    // Two fewer than the field is wide: 63 characters plus an added backslash make 64, which still
    // fits the 65 columns.
    const LineText typed = LineInput(kPathInputLength);
    HideCursor();
    if (!typed.Empty()) {
        BrowserState.BrowseDir.Assign(typed);
        if (typed[typed.length - 1] != '\\') BrowserState.BrowseDir.Append('\\');
        return;
    }
    RedrawPathField();
    BrowserState.KeyCode = 0;
}

}  // namespace px
