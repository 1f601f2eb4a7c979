// px --export [--nine-dot] [--sauce] [--blink] IN OUT: renders IN as a viewing with
// scrollback on would, in the 80x25 window, and writes every line that
// reaches the scrollback to OUT: ".bin" the raw cells (160 bytes a line),
// ".png" the picture in the 8x16 font with the text palette and iCE colours,
// in 8-dot cells (640 pixels wide) or with --nine-dot the VGA's 9-dot cells
// (720). No screen, no window.
// XBin, ADF, IDF and TundraDraw pieces are drawn from their cells at their
// own width, palette and font (".bin": columns x 2 bytes a line), PCBoard
// and Avatar screens rendered as the ANSI they mean. --sauce follows the
// SAUCE record's width, iCE flag, letter spacing, aspect ratio and font.
// --blink: a piece whose cells blink (attribute bit 7 where it means blink,
// not iCE colour's bright background) becomes an animated picture of its
// blink phases; any other piece the still picture, byte for byte as without
// it. A piece that redraws what it drew (an ansimation) is exported as its
// last screen, and a note says so.
// SIGINT, SIGTERM, SIGHUP or SIGQUIT remove the temporary directory and a
// partly written OUT, and end the process with 128 + signal.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/video.h"

namespace px {

// argv[1] is "--export". Returns the process's exit code.
int RunExport(int argc, char** argv);

// The rendering of the export on its own: input placed in drive (an empty
// folder, drive C: of a fresh headless machine, where SCROLL.DAT stays for
// the caller to remove with the rest), and the lines that reached the
// scrollback in cells, 160 bytes a line. False with a message in error.
bool RenderExportCells(const std::filesystem::path& input, const std::filesystem::path& drive,
                       std::vector<uint8_t>& cells, std::string& error);
// The same for an input already placed in drive as INPUT.ART (a stream
// translated into ANSI first); input names it in messages.
bool RenderPlacedCells(const std::filesystem::path& input, const std::filesystem::path& drive,
                       std::vector<uint8_t>& cells, std::string& error);

// What one export made, for the collection export's index: the piece's
// cells across and down, and the 80-column lines of its rendering as text
// art when its picture was drawn from them (none for the cell formats).
struct ExportedPiece {
    uint32_t columns = 0;  // known once drawn, or at once for the cell formats
    uint32_t lines = 0;
    bool plainText = false;  // 80 columns of 16-row lines in the 8x16 font
    std::vector<uint8_t> textCells;
    // The piece redraws what it drew, beyond kAnimatedRedraws cells (its
    // rendering counted RedrawnCells); known once rendered, also lookOnly.
    bool animated = false;
    uint32_t redrawnCells = 0;
    // The picture is animated by its blink phases.
    bool blinking = false;
};

// More cells than this redrawn make a piece an ansimation.
constexpr uint32_t kAnimatedRedraws = 2000;

// The export of one host file to OUT as px --export [--nine-dot] [--sauce]
// makes it, on this process's machine powered on afresh, with scratch an
// empty folder that becomes drive C: (what the rendering leaves there is
// the caller's to remove). False with a message in error, and no OUT.
// lookOnly: nothing is written, only what is known without drawing (a piece
// of text art is rendered to tell whether it is animated). blink: --blink.
bool ExportPiece(const std::string& input, const std::string& output, pc::CellWidth cellWidth, bool followSauce,
                 const std::filesystem::path& scratch, ExportedPiece& piece, std::string& error, bool lookOnly,
                 bool blink = false);

// Pixel row y of the export's picture of cells (16 rows a line, 8 or 9
// pixels a cell) as colour numbers 0-15 of ExportColours.
void ExportPictureRow(const std::vector<uint8_t>& cells, pc::CellWidth cellWidth, int y, uint8_t* row);
// The 16 text colours of the export's picture as 8-bit red, green, blue.
std::array<uint8_t, 48> ExportColours();

}  // namespace px
