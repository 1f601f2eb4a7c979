// The colour display adapter: video memory, the video BIOS (int 10h) and the
// VGA's I/O ports, as far as the programs use them.
//
// Memory: the text buffer at B800:0000 (32 KB: 80 columns x 50 rows and more;
// cell at row r, column c = byte r*160 + c*2, character then attribute) and
// the graphics buffer at A000:0000 in mode 13h (64000 visible bytes, pixel
// (x, y) at y*320 + x, then the row after them that reads as colour 0).
// Mode 0Dh keeps four planes of 8000 bytes per screen; bytes written with
// WritePlanes go to the planes that the sequencer's map mask selects.
//
// Ports: 3C7h DAC read index, 3C8h DAC write index, 3C9h DAC data (three
// accesses per register, red, green, blue; the index advances after blue),
// 3C4h/3C5h sequencer index/data (index 2 = map mask), 3DAh input status 1
// (bit 3 = vertical retrace, 70 Hz; bit 0 = display disabled).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pc {

constexpr std::size_t kTextMemoryBytes = 32768;
constexpr std::size_t kGraphicsMemoryBytes = 65536;
constexpr std::size_t kPlaneBytes = 65536;

// ---- Video memory (direct access, as a DOS program writes it).
uint8_t* TextMemory();      // B800:0000
uint8_t* GraphicsMemory();  // A000:0000, mode 13h layout
// Mode 0Dh: writes count bytes at A000:offset into every plane selected by
// the map mask.
void WritePlanes(uint16_t offset, const uint8_t* source, std::size_t count);
const uint8_t* Plane(int index);  // 0..3, for the display

// ---- VGA ports.
void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

// ---- Video BIOS, int 10h.
// AH=00h: set mode 03h (80x25 text, or 80x50 after an 8x8 font load),
// 0Dh (320x200, 16 colours, planar) or 13h (320x200, 256 colours). Clears
// the screen, reloads the default DAC and attribute registers, restores
// blinking, homes the cursor, sets the cursor shape to 0607h.
void VideoSetMode(uint8_t mode);
uint8_t VideoMode();
// Whether a BIOS video mode is a text mode (00h-03h, 07h).
constexpr bool IsTextMode(uint8_t mode) { return mode <= 0x03 || mode == 0x07; }
// AX=1202h, BL=30h: 400 scan lines for the next text mode set.
void VideoSelect400Lines();
// AX=1114h / AX=1112h, BL=0: load the ROM 8x16 font (25 rows) or the ROM
// 8x8 font (50 rows) into the text mode in force.
void VideoLoadRomFont8x16();
void VideoLoadRomFont8x8();
// AX=1110h (and 1100h), BL=0: a user font of count characters from first,
// bytesPerCharacter bytes each, into the character generator. Only fonts of
// the text mode's own cell height (16 lines at 25 rows, 8 at 50) are taken:
// the number of rows stays; false otherwise. A mode set or a ROM font load
// brings the ROM's glyphs back.
bool VideoLoadUserFont(const uint8_t* glyphs, uint16_t count, uint16_t first, uint8_t bytesPerCharacter);
// The glyphs the text mode shows, 256 characters of its cell height.
const uint8_t* VideoTextFont();
// Text rows of the current text mode: 25 or 50.
int VideoTextRows();
// AX=1130h, BH=03h: the ROM 8x8 font; characters 0-127 at the address,
// characters 128-255 in the 1024 bytes after them (8 bytes a character,
// row 0 first, bit 7 leftmost).
const uint8_t* VideoFont8Address();
// The ROM 8x16 font, 256 characters of 16 bytes (for the display).
const uint8_t* VideoFont16();

// AH=01h: cursor shape (CH start line, bit 5 of CH hides; CL end line).
void VideoSetCursorShape(uint16_t cx);
// AH=03h: CX of the cursor shape.
uint16_t VideoCursorShape();
bool VideoCursorVisible();
// AH=02h / AH=03h, page 0; rows and columns from 0.
void VideoSetCursorPos(uint8_t row, uint8_t column);
uint8_t VideoCursorRow();
uint8_t VideoCursorColumn();
// AH=06h: scroll the window (rows and columns from 0, inclusive) up by
// lines (0 = clear it), filling with blanks in attribute fill.
void VideoScrollUp(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left,
                   uint8_t bottom, uint8_t right);
// AH=0Eh: teletype output of one character at the cursor (no attribute
// change for text, bell, backspace, CR, LF honoured).
void VideoTeletype(uint8_t character);

// AX=1010h: one DAC register.
void VideoSetDacRegister(uint16_t index, uint8_t red, uint8_t green, uint8_t blue);
// AX=1012h: count registers from first, three bytes each.
void VideoSetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb);
// AX=1017h: read count registers from first.
void VideoGetDacBlock(uint16_t first, uint16_t count, uint8_t* rgb);
// AX=101Bh: convert count registers from first to grey in place
// (g = 30% red + 59% green + 11% blue, rounded).
void VideoGreyConvert(uint16_t first, uint16_t count);
// AX=1003h: BL=1 blinking, BL=0 bright backgrounds.
void VideoSetBlink(bool blink);
bool VideoBlinkEnabled();

// The attribute controller's palette registers (colour -> DAC register):
// in the text modes 0,1,2,3,4,5,20,7,56..63; in mode 0Dh 0..7, 16..23.
uint8_t AttributePaletteRegister(int colour);
// The register a colour maps to in the text modes, whatever mode is set now.
uint8_t TextModeAttributeRegister(int colour);

// ---- The display as a screen shows it.
// The width of a text cell: nine dots as the VGA shows its 400-line text
// modes (720x400), or eight (640x400), as pictures of the screen keep them
// to stay comparable.
enum class CellWidth { EightDots, NineDots };
constexpr int DotsPerCell(CellWidth cells) { return cells == CellWidth::NineDots ? 9 : 8; }
// One scan line of a character cell, leftmost dot in bit 8: the font's
// eight dots (bit 7 of fontRow leftmost), then the ninth. The line-drawing
// characters C0h-DFh repeat their eighth dot in the ninth, so that their
// lines join; the others leave it blank. With 8-dot cells bit 0 is 0.
uint16_t CellDots(uint8_t character, uint8_t fontRow, CellWidth cells);

// The current picture as 24-bit RGB, width x height pixels: in the text
// modes 80 cells of 8 or 9 dots by 25 rows of the 8x16 font or 50 of the
// 8x8 font (640x400 or 720x400), 320x200 in the graphics modes.
// blinkPhaseOn chooses whether blinking characters are shown (true) or
// hidden; the cursor is drawn, across the whole cell, when it is visible
// and cursorPhaseOn is true.
// A text frame rendered again into the same Frame redraws only the cells
// that changed since: the frame keeps what its last rendering drew, so that
// several frames (a window's, a recording's) are each drawn incrementally.
// changed is the part of the picture the last rendering drew anew (empty
// when nothing differed).
struct FrameRect {
    int left = 0;
    int top = 0;
    int right = 0;  // one past
    int bottom = 0;
    bool Empty() const { return right <= left || bottom <= top; }
};
struct TextDrawn {
    bool valid = false;
    int rows = 0;
    int cellWidth = 0;
    bool blink = false;
    bool blinkPhaseOn = false;
    // The cell the cursor covered, row -1 for none, and its lines.
    int cursorRow = -1;
    int cursorColumn = 0;
    int cursorFirst = 0;
    int cursorLast = -1;
    std::array<uint8_t, 48> colours{};
    std::array<uint8_t, 50 * 160> text{};
    std::array<uint8_t, 256 * 16> font{};
};
struct Frame {
    int width = 0;
    int height = 0;
    std::array<uint8_t, 720 * 400 * 3> rgb{};
    FrameRect changed;
    TextDrawn drawn;
};
void RenderFrame(Frame& frame, bool blinkPhaseOn = true, bool cursorPhaseOn = false,
                 CellWidth cells = CellWidth::EightDots);
// The DAC as 768 bytes of 6-bit values.
void ReadDac(std::array<uint8_t, 768>& dac);

}  // namespace pc
