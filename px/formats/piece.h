// The one reading of a piece of art: what a file is and how it is drawn.
// The viewer, the export, the thumbnail, the collection export and the page
// all ask here, so that a piece is the same piece everywhere.
//
// What a file is: by its bytes first (the XBin, TundraDraw and iCE Draw
// signatures), then by its SAUCE record (the data and file type), then by
// its name. A name whose last three characters are ANS, ASC, BIN or PCX
// decides alone, as the viewing sequence has always taken it (ABCPCX is a
// PCX image too); anything unknown is ANSI.
//
// How it is drawn: the width in cells, iCE colours, the letter spacing,
// the aspect ratio and the font. A piece is drawn as PX shows it unless the
// user asks for more: the SAUCE record followed (its width, flags and font,
// for the formats whose record means them), or each of these given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "px/formats/art_formats.h"

namespace px {

constexpr uint16_t kMostColumns = 1024;

// What the user asks of the drawing; the defaults draw a piece as PX shows
// it.
struct LookChoices {
    bool followSauce = false;     // the record's width, flags and font
    uint16_t columns = 0;         // 1 to kMostColumns; 0: the piece's own
    std::optional<bool> ice;      // iCE colours on or off, over everything
    std::string font;             // a SAUCE font name, over everything
    bool legacyAspect = false;    // stretched as a 4:3 screen shows it
    bool nineDots = false;        // 9-dot cells unless the followed record says 8
    bool blink = false;           // bit 7 blinks unless the piece says it is iCE
};

// How the cells are made.
enum class PieceDrawing {
    Rendered,  // the text stream through PX's ANSI renderer, 80 columns
    Cells,     // cells of the piece's width (ReadPieceCells)
    Image,     // a PCX image, as the PCX viewer shows it
};

struct PieceLook {
    PieceDrawing drawing = PieceDrawing::Rendered;
    uint16_t columns = 80;
    bool iceColours = true;      // attribute bit 7 a bright background, not blink
    bool nineDots = false;       // the VGA's 9-dot cells, not 8-dot ones
    bool legacyAspect = false;   // taller, as the mode's screen fills a 4:3 tube
    std::string fontName;        // a SAUCE font name drawn in; empty: the piece's own or the ROM's
    // The picture shows the blink phases of the cells whose bit 7 blinks
    // (iCE colours off), as an animation.
    bool blinking = false;
};

struct PieceReading {
    ArtFormat format = ArtFormat::Ansi;
    SauceFacts sauce;
    PieceLook look;
};

// As much of a file as its reading looks at: the first bytes (the
// signatures), the last 128 (a SAUCE record) and the size.
struct PieceSample {
    std::span<const uint8_t> head;
    std::span<const uint8_t> tail;
    uint64_t size = 0;
};
constexpr std::size_t kSampleHeadBytes = 16;
constexpr std::size_t kSampleTailBytes = 128;

// The whole file as a sample.
PieceSample SampleOf(const uint8_t* data, std::size_t size);

// True when the name alone says what the file is (ANS, ASC, BIN, PCX), so
// that its bytes need not be looked at.
bool NameDecides(std::string_view name);

// The reading of a file of that name (a host name or a DOS path).
PieceReading ReadPiece(const PieceSample& sample, std::string_view name, const LookChoices& choices = {});

// The cells of a piece drawn from cells: its own format read, or an ANSI
// piece laid out at its width; the font the look names put in when the
// piece has none of its own (or over it). False when the bytes are not that
// format after all. note says why a named font was not used.
bool ReadPieceCells(const PieceReading& reading, const uint8_t* data, std::size_t size, ArtCanvas& canvas,
                    std::string& note);

// The look put on cells already made: iCE colours, and the font it names
// (over the canvas's own); note says why a named font was not used.
void ApplyLook(const PieceLook& look, ArtCanvas& canvas, std::string& note);

// The text stream PX's renderer takes for a Rendered piece: the bytes
// themselves, or PCBoard and Avatar codes as the ANSI that does the same.
// Empty for the ANSI piece itself (its bytes are the text).
std::string PieceAnsiText(const PieceReading& reading, const uint8_t* data, std::size_t size);

// The rows a picture of rows pixel rows has when the look stretches it:
// the screen of dots-wide cells and scanLines lines filling a 4:3 tube.
int StretchedRows(int rows, bool nineDots, int scanLines);
// The source row of stretched row y, and the first stretched row whose
// source is row `row` or later.
int UnstretchedRow(int y, bool nineDots, int scanLines);
int FirstStretchedRow(int row, bool nineDots, int scanLines);
// The scan lines of the text mode a font of that height is shown in.
int ScanLinesOf(int fontHeight);

// The name of a format in the collection's index ("ansi", "xbin", ...).
std::string_view FormatName(ArtFormat format);

// The endings of the names of art and of texts: the format a collection's
// line names before the piece is read ("ansi", "ascii", ...), and whether
// it is a text's (.nfo, .diz, .txt). Null for any other name.
struct ArtEnding {
    std::string_view ending;  // upper case, without the dot
    std::string_view format;
    bool text;
};
std::span<const ArtEnding> ArtEndings();  // the art's first, then the texts'
const ArtEnding* ArtEndingOf(std::string_view name);

// A name PX looks at as a piece of art of its own (not a text), as the
// thumbnail of a pack picks its member.
bool IsArtName(std::string_view name);

}  // namespace px
