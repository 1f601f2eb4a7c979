// px --export [OPTIONS] IN OUT: draws IN as its reading says (px/formats/
// piece.h) and writes OUT: ".png" the picture, ".bin" the cells (columns x 2
// bytes a line). No screen, no window, no file but OUT.
//
// The drawing of one piece is the one every output makes (the single
// export, the thumbnail, the collection export): a text stream is rendered
// by PX's own renderer with scrollback on in the 80x25 window, every line
// that reaches the scrollback kept, on a headless machine whose drive C: is
// held in memory; a cell format is read at its width, palette and font; a
// BIN screen is its 160 columns; a PCX image is the picture PX's viewer
// shows. Pictures are 16 rows a line of the 8x16 font (or the piece's own
// font's height), 8 or 9 pixels a cell, the text palette or the piece's own
// colours, iCE colours as the look says, stretched to the 4:3 shape when it
// asks for the legacy aspect ratio.
//
// Options: --nine-dot, --sauce (follow the SAUCE record), --columns N,
// --ice / --no-ice, --font NAME, --aspect, --blink (a piece whose bit 7
// blinks, not iCE colour's bright background, becomes an animated picture
// of its blink phases; any other piece the still picture, byte for byte as
// without it). A piece that redraws what it drew (an ansimation) is drawn as
// its last screen, and a note says so. SIGINT, SIGTERM, SIGHUP or SIGQUIT
// remove a partly written OUT and end the process with 128 + signal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "px/export/export_canvas.h"
#include "px/formats/piece.h"

namespace px {

// argv[1] is "--export". Returns the process's exit code.
int RunExport(int argc, char** argv);

// The look options of the command line, and which of them were given.
struct LookOptions {
    LookChoices choices;
    unsigned given = 0;
};
// Applies one look option, a row of the option table's export scope
// (--nine-dot, --sauce, --columns N, --ice, --no-ice, --font NAME,
// --aspect, --blink), with its value when it takes one. False with a
// message in error when the value is wrong or the option given twice;
// false with error empty when the name is none of them.
bool ApplyLookOption(std::string_view name, std::string_view value, LookOptions& options, std::string& error);

// A piece drawn: its reading and its cells (columns x lines, with the
// palette, font and iCE colours of the look), or a PCX image of palette
// indexes.
struct DrawnPiece {
    PieceReading reading;
    ArtCanvas canvas;
    int imageWidth = 0;
    int imageHeight = 0;
    std::vector<uint8_t> image;         // imageWidth x imageHeight colour indexes
    std::vector<uint8_t> imageColours;  // 8-bit red, green, blue of each index
    // A note for the user that is no failure (a font there is none of).
    std::string note;
    // The cells the rendering of a text stream redrew of what it drew.
    uint32_t redrawnCells = 0;
    // The piece goes on past the longest picture (63,999 lines of text art,
    // 16 Mi cells of a screen): the picture stops after this line; 0 when
    // it is whole.
    uint32_t cutAfterLine = 0;
};

// More cells than this redrawn make a piece an ansimation.
constexpr uint32_t kAnimatedRedraws = 2000;

// Reads and draws the bytes of a file of that name (a host name; its last
// three characters decide as the viewer's do). False with the reason, said
// of "it" ("it is no whole xbin piece ..."), when it cannot be drawn.
bool DrawPiece(std::span<const uint8_t> bytes, std::string_view name, const LookChoices& choices, DrawnPiece& piece,
               std::string& error);

// The whole picture of a drawn piece, or only its first screen: the
// lines a viewing shows at once (25 of the 8x16 font, 50 of an 8x8 one),
// or the whole PCX image.
PiecePicture PictureOf(const DrawnPiece& piece, bool firstScreen = false);

// Writes OUT from a drawn piece: ".png" its picture (animated by its blink
// phases when the look shows them and cells blink: blinking is then set),
// ".bin" its cells. False with the system's reason, and no OUT.
bool WritePiece(const DrawnPiece& piece, const std::string& output, std::string& error, bool* blinking = nullptr);

// What one export made, for the collection export's index: the piece's
// cells across and down (none for an image), and the piece drawn.
struct ExportedPiece {
    uint32_t columns = 0;
    uint32_t lines = 0;
    DrawnPiece drawn;
    bool undrawn = false;  // the piece could not be drawn: error is said of it
    // The piece redraws what it drew, beyond kAnimatedRedraws cells.
    bool animated = false;
    // The picture is animated by its blink phases.
    bool blinking = false;
    // As DrawnPiece's.
    uint32_t cutAfterLine = 0;
};

// The export of one piece to OUT as px --export makes it. False with a
// message in error (the reason DrawPiece gives, or why OUT cannot be
// written), and no OUT.
bool ExportPiece(std::span<const uint8_t> bytes, std::string_view name, const std::string& output,
                 const LookChoices& choices, ExportedPiece& piece, std::string& error);

// Whether OUT names a picture or cells (".png", ".bin", any case).
bool IsExportOutput(const std::string& output);

// A whole file read in one go; false with the system's reason.
bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string& error);

}  // namespace px
