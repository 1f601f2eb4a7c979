// The scene's formats beside ANSI, BIN and PCX: XBin, Artworx (ADF), iCE
// Draw (IDF) and TundraDraw (TND) as screens of cells, PCBoard and Avatar/0
// as text streams, and the SAUCE record that describes a piece.
//
// The cell formats are read into an ArtCanvas: a screen of any width with
// its own palette and font. The text streams are turned into the ANSI
// sequences that mean the same, for the ANSI renderer.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace px {

// Bin is a file named as a 160-column screen; BinaryText one that its SAUCE
// record calls binary text under another name.
enum class ArtFormat { Ansi, Bin, BinaryText, Pcx, XBin, Adf, Idf, Tundra, Pcboard, Avatar };

// The SAUCE record's fields that say how a piece is shown.
struct SauceFacts {
    bool present = false;
    uint8_t dataType = 0;
    uint8_t fileType = 0;
    uint16_t tinfo1 = 0;  // width in columns (character and binary text)
    uint16_t tinfo2 = 0;  // lines
    uint8_t flags = 0;    // bit 0 non-blink, bits 1-2 letter spacing, bits 3-4 aspect ratio
    std::string fontName;
    // The bytes before the SAUCE record, its comment block and the
    // end-of-file mark that precedes them.
    std::size_t dataBytes = 0;
};

constexpr uint8_t kSauceNonBlink = 0x01;
constexpr uint8_t kSauceSpacingMask = 0x06;
constexpr uint8_t kSauceEightDots = 0x02;
constexpr uint8_t kSauceNineDots = 0x04;
constexpr uint8_t kSauceAspectMask = 0x18;
constexpr uint8_t kSauceLegacyAspect = 0x08;

constexpr uint32_t kMaxCanvasCells = 16u * 1024u * 1024u;

// A screen of cells: columns x lines cells of character and attribute.
// The palette is in the DAC's six bits a component, indexed by the
// attribute's colour number. A Tundra canvas also keeps each cell's exact
// colours (foreground, background as 0xRRGGBB) and its attributes hold the
// nearest of the 16 colours.
struct ArtCanvas {
    uint16_t columns = 80;
    uint32_t lines = 0;
    std::vector<uint8_t> cells;
    std::vector<uint32_t> trueColours;
    bool ownPalette = false;
    std::array<uint8_t, 48> palette{};
    // Empty: the ROM font. Otherwise fontHeight bytes a glyph, 256 glyphs, or
    // 512 when font512 (attribute bit 3 picks the second 256).
    std::vector<uint8_t> font;
    uint8_t fontHeight = 16;
    bool font512 = false;
    bool iceColours = true;
};

// The standard text colours in DAC values, by colour number.
extern const std::array<uint8_t, 48> kStandardPalette;

SauceFacts ReadSauceFacts(const uint8_t* data, std::size_t size);

// SAUCE data types, and the file types of character data.
constexpr uint8_t kSauceCharacter = 1;
constexpr uint8_t kSauceBinaryText = 5;
constexpr uint8_t kSauceXBin = 6;
constexpr uint8_t kSauceAscii = 0;
constexpr uint8_t kSauceAnsi = 1;
constexpr uint8_t kSauceAnsimation = 2;
constexpr uint8_t kSaucePcboard = 4;
constexpr uint8_t kSauceAvatar = 5;
constexpr uint8_t kSauceTundra = 8;

// The signatures at the start of a file. iCE Draw files carry version 1.3
// or 1.4, laid out alike.
bool HasXBinSignature(const uint8_t* data, std::size_t size);
bool HasTundraSignature(const uint8_t* data, std::size_t size);
bool HasIdfSignature(const uint8_t* data, std::size_t size);
// The bytes before an ADF's cells: version, 64-colour palette, 8x16 font.
constexpr std::size_t kAdfHeadBytes = 1 + 192 + 256 * 16;

// The readers: false when the bytes are not that format at all. A file cut
// short gives the cells it holds.
bool ReadXBin(const uint8_t* data, std::size_t size, ArtCanvas& canvas);
bool ReadAdf(const uint8_t* data, std::size_t size, ArtCanvas& canvas);
bool ReadIdf(const uint8_t* data, std::size_t size, ArtCanvas& canvas);
bool ReadTundra(const uint8_t* data, std::size_t size, ArtCanvas& canvas);
// A BIN screen of the given width (SAUCE's binary text), in whole lines.
bool ReadBinCells(const uint8_t* data, std::size_t size, uint16_t columns, ArtCanvas& canvas);

// The text streams as ANSI: colours as SGR sequences, clears, moves and
// runs as the sequences and characters that do the same on an 80-column
// screen. The result ends where the stream's end-of-file mark was.
std::string PcboardToAnsi(const uint8_t* data, std::size_t size);
std::string AvatarToAnsi(const uint8_t* data, std::size_t size);

// An ANSI piece on a screen of the given width, as wide as its SAUCE record
// says: colours, cursor moves, clears, the cursor saved and restored; the
// picture grows downwards with no window, its blank lines at the bottom
// dropped.
void RenderAnsiCanvas(const uint8_t* data, std::size_t size, uint16_t columns, ArtCanvas& canvas);

// The nearest of the 16 colours of the palette to 0xRRGGBB.
uint8_t NearestColour(uint32_t rgb, const std::array<uint8_t, 48>& palette);

}  // namespace px
