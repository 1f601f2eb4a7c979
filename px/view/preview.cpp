// The cell-to-pixel rule of the preview modes, the shade blends and the
// pixel-row steps of the picture band.
#include "px/view/preview.h"

#include <cstring>

#include "px/core/state.h"
#include "px/render/render_buffer.h"
#include "px/sys/services.h"
#include "px/view/palettes.h"

namespace px {

namespace {

// The glyph column that decides a cell's pixel: the third from the left.
constexpr uint8_t kDecidingBit = 0x20;

bool AnyRowHasBit(const uint8_t* glyph, int first, int last) {
    // Without a font no row counts as lit, so such a cell shows its background.
    if (glyph == nullptr) return false;
    for (int row = first; row <= last; ++row) {
        if ((glyph[row] & kDecidingBit) != 0) return true;
    }
    return false;
}

constexpr bool IsTextCharacter(uint8_t c) { return c > 32 && c < 176; }
constexpr bool IsHalfBlock(uint8_t c) { return c == 221 || c == 222; }

void PutPixel(uint16_t offset, uint8_t colour) {
    // Offsets past the last pixel are dropped, so a cell below the screen does no harm to what
    // follows it.
    if (offset < kScreenPixels) GraphicsScreen()[offset] = colour;
}

// source may be the same table as second, and n may be one of the two blended colours. That works
// because each component is read before it is written and depends on no other component.
void BlendInto(PaletteTable& first, PaletteTable& second, const PaletteTable& source,
               uint8_t n, uint8_t attribute, uint8_t c) {
    const uint16_t bg = static_cast<uint16_t>(attribute >> 4) * 3;
    const uint16_t fg = static_cast<uint16_t>(attribute & 0x0F) * 3;
    for (uint16_t k = 0; k < 3; ++k) {
        const uint8_t value = BlendShade(c, source[bg + k], source[fg + k]);
        first[n * 3 + k] = value;
        second[n * 3 + k] = value;
    }
}

}  // namespace

const uint8_t* Glyph8(uint8_t c) {
    if (Font8Address == nullptr) return nullptr;
    return Font8Address + static_cast<uint16_t>(c) * 8;
}

uint16_t PixelRowsPerLine() { return Settings.DisplayMode == mode::Vga25 ? 2 : 1; }

// Offset 330 is row 2, column 5. In VGA25 that is 2 * 2 * 320 + 5 + 120 = 1405, in VGA50 765.
uint16_t CellPixelOffset(uint16_t renderPos) {
    const uint16_t row = static_cast<uint16_t>(renderPos / kRowBytes);
    const uint16_t column = static_cast<uint16_t>((renderPos % kRowBytes) / 2);
    return static_cast<uint16_t>(row * PixelRowsPerLine() * kPixelRowBytes + column + kBandLeft);
}

void PlotCell(uint8_t c, uint8_t attribute) {
    PlotCellAt(c, attribute, CellPixelOffset(RenderPos));
}

void PlotCellAt(uint8_t c, uint8_t attribute, uint16_t offset) {
    const bool twoRows = PixelRowsPerLine() == 2;
    // Held in 32 bits because the sum can pass 65535: 65300 + 320 would wrap to 84 and light a
    // pixel in the top row.
    const uint32_t below = static_cast<uint32_t>(offset) + kPixelRowBytes;
    if (IsShade(c)) {
        // The table has to hold this attribute's register already; nothing is allocated here.
        const uint8_t colour = ShadeColour[attribute][c - kFirstShade];
        PutPixel(offset, colour);
        if (twoRows && below < kScreenPixels) PutPixel(static_cast<uint16_t>(below), colour);
        return;
    }
    const uint8_t* glyph = Glyph8(c);
    const uint8_t foreground = attribute & 0x0F;
    // Bit 7 is masked off, so a plain cell has one of eight backgrounds, while BlendInto uses all
    // four bits.
    const uint8_t background = (attribute & 0x70) >> 4;
    // Text characters light only the top pixel and the half blocks 221 and 222 both. Any other
    // character goes by its glyph, rows 0 to 3 for the top pixel and 4 to 7 for the bottom one. In
    // VGA50 the lower rows have no say.
    const bool topLit = IsTextCharacter(c) || IsHalfBlock(c) || AnyRowHasBit(glyph, 0, 3);
    PutPixel(offset, topLit ? foreground : background);
    if (!twoRows || below >= kScreenPixels) return;
    const bool bottomLit =
        !IsTextCharacter(c) && (IsHalfBlock(c) || AnyRowHasBit(glyph, 4, 7));
    PutPixel(static_cast<uint16_t>(below), bottomLit ? foreground : background);
}

// Both the colour and the grey blend are stored whatever the setting, so a later grey toggle finds
// the register right in either table. The DAC gets only the one now shown.
void AllocateShadeColour(uint8_t n, uint8_t attribute, uint8_t c) {
    BlendInto(VgaPalette, ViewPalette, ViewPalette, n, attribute, c);
    if (!Settings.GreyOn) {
        SetDacRegister(n, ViewPalette[n * 3], ViewPalette[n * 3 + 1], ViewPalette[n * 3 + 2]);
    }
    BlendInto(VgaGreyPalette, ViewGreyPalette, ViewGreyPalette, n, attribute, c);
    if (Settings.GreyOn) {
        SetDacRegister(n, ViewGreyPalette[n * 3], ViewGreyPalette[n * 3 + 1],
                       ViewGreyPalette[n * 3 + 2]);
    }
    // The counter is 8 bits wide and goes from 255 to 0.
    NextShadeRegister = static_cast<uint8_t>(NextShadeRegister + 1);
}

// The foreground's share is a third for 176, a half for 177 and two thirds otherwise: b = 0 and f
// = 42 give 14, 21 and 28.
uint8_t BlendShade(uint8_t c, uint8_t b, uint8_t f) {
    switch (c) {
        case 176: return static_cast<uint8_t>((2 * b + f) / 3);
        case 177: return static_cast<uint8_t>((b + f) / 2);
        default: return static_cast<uint8_t>((b + 2 * f) / 3);
    }
}

// The row below the screen (offset 64000) is never drawn and reads as
// colour 0.
void BandRowUp(uint16_t left, uint16_t width) {
    uint8_t* screen = GraphicsScreen();
    for (uint16_t y = 0; y < 200; ++y) {
        uint8_t* row = screen + y * kPixelRowBytes + left;
        // At y = 199 this reads the row at offset 64000, so the screen memory must reach at least
        // 64000 + left + width bytes.
        std::memcpy(row, row + kPixelRowBytes, width);
    }
}

void BandRowDown(uint16_t left, uint16_t width) {
    uint8_t* screen = GraphicsScreen();
    // Rows are copied from the bottom up, so each is read before it is overwritten; going down
    // would spread row 0 over the band.
    for (uint16_t y = 199; y > 0; --y) {
        uint8_t* row = screen + y * kPixelRowBytes + left;
        std::memcpy(row, row - kPixelRowBytes, width);
    }
    std::memset(screen + left, 0, width);
}

}  // namespace px
