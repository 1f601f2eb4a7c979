// The viewing sequence and the view-all mode.
#include "px/core/state.h"
#include "px/shell/file_list.h"
#include "px/shell/startup.h"
#include "px/shell/viewing.h"

#include <algorithm>

#include "px/pcx/pcx_viewer.h"
#include "px/shell/other_formats.h"
#include "px/sys/services.h"
#include "px/view/palettes.h"
#include "px/view/screen_mode.h"
#include "px/view/text_view.h"

namespace px {

namespace {

// Shows files one after another and returns to the browser's screen mode afterwards. ViewSelection
// builds each path from the browse directory and the list name and gives it to ViewFile, which
// picks a viewer by the last three characters. RunViewAll tags the whole list, repeats
// ViewSelection and ends the program. The slide show and the loops stop on the shared
// AbortRequested flag.
PathText EntryPath(uint16_t index) {
    PathText path = BrowserState.BrowseDir;
    path.Append(FileListName(index).view());
    return path;
}

}  // namespace

// What the file is comes from its reading (px/formats/piece.h): by the
// name's last three characters for PCX, BIN and ANS, else by its bytes.
void ViewFile(const PathText& path) {
    const PieceReading reading = ReadPieceAt(path);
    if (reading.format == ArtFormat::Pcx) {
        ViewPcxFile(path);
        return;
    }
    // A piece that turns out not to be what it says shows nothing, as a
    // refused image does.
    if (reading.format != ArtFormat::Ansi && reading.format != ArtFormat::Bin) {
        if (!ViewOtherFormat(path, reading)) TakeViewAllEscape();
        return;
    }
    WideFile = reading.format == ArtFormat::Bin;
    if (mode::IsText(Settings.DisplayMode)) {
        ViewPalette = TextPalette;
        ViewGreyPalette = TextGreyPalette;
    } else if (mode::IsPreview(Settings.DisplayMode)) {
        ViewPalette = VgaPalette;
        ViewGreyPalette = VgaGreyPalette;
    }
    ViewTextFile(path);
}

void ViewSelection() {
    bool viewed = false;
    if (Settings.SlideShowOn) {
        // A request left from an earlier show would otherwise end this one before its first file.
        AbortRequested = false;
        for (uint16_t i = 1; i <= BrowserState.FileCount && !AbortRequested; ++i) {
            if (TagFlags[i] == 0) continue;
            ViewFile(EntryPath(i));
            viewed = true;
        }
    }
    // Also reached when the slide show is on but nothing is tagged.
    if (!viewed) ViewFile(EntryPath(BrowserState.CurrentIndex));
    if (mode::IsText(Settings.DisplayMode)) {
        ClearTextScreen();
    } else {
        FillWords(GraphicsScreen(), 32000, 0);
    }
    SetScreenMode(mode::Browser);
}

// After each pass the keys waiting are looked at too, so a pass of files
// that all vanished since the scan can still be left.
void RunViewAll() {
    if (BrowserState.FileCount == 0) ExitProgram();
    std::fill(TagFlags.begin() + 1, TagFlags.end(), 1);
    Settings.SlideShowOn = true;
    if (Settings.LoopCount == 0) {
        do {
            ViewSelection();
            // Comes after the pass because ViewSelection clears AbortRequested at its start.
            TakeViewAllEscape();
        } while (!AbortRequested);
    } else {
        for (uint16_t pass = 1; pass <= Settings.LoopCount; ++pass) {
            ViewSelection();
            TakeViewAllEscape();
            if (AbortRequested) break;
        }
    }
    ExitProgram();
}

}  // namespace px
