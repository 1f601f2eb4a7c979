// The video BIOS, int 10h: mode set (00h), cursor shape (01h) and position
// (02h/03h, page 0), scroll up (06h), teletype output (0Eh), the ROM font
// loads (1112h 8x8, 1114h 8x16), the user font load (1100h/1110h) into the
// character generator, the 8x8 font address (1130h), and the 400 scan-line
// selection (1202h). The DAC functions live in vga_dac.cpp,
// the blink switch in vga_attr.cpp.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "platform/internal.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "platform/vga.h"

namespace pc {
namespace {

constexpr int kColumns = 80;
constexpr int kRowBytes = kColumns * 2;
constexpr uint16_t kDefaultCursorShape = 0x0607;

uint8_t gMode = 0x03;
int gTextRows = 25;
uint16_t gCursorShape = kDefaultCursorShape;
uint8_t gCursorRow = 0;
uint8_t gCursorColumn = 0;
bool gSelect400Lines = false;
// The character generator's glyphs as the text mode shows them: the ROM
// font of the mode's cell height until a user font is loaded over it.
std::array<uint8_t, 256 * 16> gCharacterGenerator{};

void LoadRomGlyphs() {
    const uint8_t* rom = gTextRows == 50 ? vga::Font8x8() : VideoFont16();
    std::memcpy(gCharacterGenerator.data(), rom, gTextRows == 50 ? 256 * 8 : 256 * 16);
}

std::string ModeName(uint8_t mode) {
    constexpr char kHex[] = "0123456789ABCDEF";
    return std::string("mode ") + kHex[mode >> 4] + kHex[mode & 15] + "h";
}

void EnterMode(uint8_t mode) {
    gMode = mode;
    gTextRows = 25;
    gCursorShape = kDefaultCursorShape;
    gCursorRow = 0;
    gCursorColumn = 0;
    gSelect400Lines = false;
    vga::ClearMemoryForMode(mode);
    vga::LoadDefaultDac(mode);
    vga::LoadDefaultAttributes(mode);
    vga::ResetBlink();
    vga::ResetSequencer();
    LoadRomGlyphs();
}

void ScrollTextUp(int lines, uint8_t fill, int top, int left, int bottom, int right) {
    uint8_t* text = TextMemory();
    const int height = bottom - top + 1;
    if (lines <= 0 || lines > height) lines = height;
    const int width = right - left + 1;
    for (int row = top; row + lines <= bottom; ++row) {
        std::memmove(text + row * kRowBytes + left * 2, text + (row + lines) * kRowBytes + left * 2,
                     static_cast<std::size_t>(width) * 2);
    }
    for (int row = bottom - lines + 1; row <= bottom; ++row) {
        for (int column = left; column <= right; ++column) {
            text[row * kRowBytes + column * 2] = ' ';
            text[row * kRowBytes + column * 2 + 1] = fill;
        }
    }
}

}  // namespace

namespace internal {

void ResetVideo() {
    vga::ClearAllMemory();
    EnterMode(0x03);
}

}  // namespace internal

void VideoSetMode(uint8_t mode) {
    // Bit 7 asks the BIOS to keep the memory; the programs never set it.
    mode &= 0x7F;
    if (mode != 0x03 && mode != 0x0D && mode != 0x13) return;
    vga::FlushDacPortTrace();
    EnterMode(mode);
    Trace(ModeName(mode));
}

uint8_t VideoMode() { return gMode; }

void VideoSelect400Lines() {
    gSelect400Lines = true;
    Trace("400 lines");
}

void VideoLoadRomFont8x16() {
    if (gMode != 0x03) return;
    gTextRows = 25;
    LoadRomGlyphs();
    Trace("font 8x16");
}

void VideoLoadRomFont8x8() {
    if (gMode != 0x03) return;
    gTextRows = 50;
    LoadRomGlyphs();
    Trace("font 8x8");
}

bool VideoLoadUserFont(const uint8_t* glyphs, uint16_t count, uint16_t first, uint8_t bytesPerCharacter) {
    const int cellHeight = gTextRows == 50 ? 8 : 16;
    if (gMode != 0x03 || bytesPerCharacter != cellHeight || first > 255) return false;
    const int last = std::min<int>(first + count, 256);
    std::memcpy(gCharacterGenerator.data() + first * cellHeight, glyphs,
                static_cast<std::size_t>(last - first) * cellHeight);
    Trace("user font");
    return true;
}

const uint8_t* VideoTextFont() { return gCharacterGenerator.data(); }

int VideoTextRows() { return gTextRows; }

const uint8_t* VideoFont8Address() { return vga::Font8x8(); }

void VideoSetCursorShape(uint16_t cx) { gCursorShape = cx; }
uint16_t VideoCursorShape() { return gCursorShape; }
bool VideoCursorVisible() { return (gCursorShape & 0x2000) == 0; }

void VideoSetCursorPos(uint8_t row, uint8_t column) {
    gCursorRow = row;
    gCursorColumn = column;
}

uint8_t VideoCursorRow() { return gCursorRow; }
uint8_t VideoCursorColumn() { return gCursorColumn; }

void VideoScrollUp(uint8_t lines, uint8_t fill, uint8_t top, uint8_t left, uint8_t bottom,
                   uint8_t right) {
    if (gMode != 0x03) return;
    // A window reaching past the screen is cut to it, as the BIOS does.
    const int lastRow = std::min<int>(bottom, gTextRows - 1);
    const int lastColumn = std::min<int>(right, kColumns - 1);
    if (top > lastRow || left > lastColumn) return;
    ScrollTextUp(lines, fill, top, left, lastRow, lastColumn);
}

void VideoTeletype(uint8_t character) {
    if (gMode != 0x03) return;
    gCursorRow = static_cast<uint8_t>(std::min<int>(gCursorRow, gTextRows - 1));
    gCursorColumn = static_cast<uint8_t>(std::min<int>(gCursorColumn, kColumns - 1));
    switch (character) {
    // The bell moves nothing on the screen.
    case 0x07: return;
    case 0x08:
        if (gCursorColumn > 0) --gCursorColumn;
        return;
    case 0x0D: gCursorColumn = 0; return;
    case 0x0A: break;
    default: {
        uint8_t* cell = TextMemory() + gCursorRow * kRowBytes + gCursorColumn * 2;
        cell[0] = character;
        if (++gCursorColumn < kColumns) return;
        gCursorColumn = 0;
        break;
    }
    }
    if (gCursorRow + 1 < gTextRows) {
        ++gCursorRow;
        return;
    }
    const uint8_t fill = TextMemory()[gCursorRow * kRowBytes + gCursorColumn * 2 + 1];
    ScrollTextUp(1, fill, 0, 0, gTextRows - 1, kColumns - 1);
}

}  // namespace pc
