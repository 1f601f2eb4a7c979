/*
 * Sets up a display mode in a fixed order: video mode, font, palette, then the screen geometry.
 * The order matters because a mode set reloads the adapter's font and palette. The grey setting
 * picks the palette, except in the browser's mode.
 */
#include "px/view/screen_mode.h"

#include "px/core/state.h"
#include "px/sys/services.h"
#include "px/view/palettes.h"

namespace px {

std::array<uint8_t, 256 * 16> ViewFont{};
uint8_t ViewFontHeight = 0;

void SetScreenMode(uint16_t screenMode) {
    const PaletteTable& text = Settings.GreyOn ? TextGreyPalette : TextPalette;
    const PaletteTable& vga = Settings.GreyOn ? VgaGreyPalette : VgaPalette;
    switch (screenMode) {
        case mode::Browser:
            Select400Lines();
            SetVideoMode(0x03);
            SetDacPalette(TextPalette.data());
            break;
        case mode::Text25:
            Select400Lines();
            SetVideoMode(0x03);
            LoadRomFont8x16();
            // The piece's font goes over the ROM font only if its height fits; otherwise the ROM
            // font stays.
            if (ViewFontHeight == 16) LoadUserFont(ViewFont.data(), 16);
            SetDacPalette(text.data());
            break;
        case mode::Text50:
            Select400Lines();
            SetVideoMode(0x03);
            LoadRomFont8x8();
            if (ViewFontHeight == 8) LoadUserFont(ViewFont.data(), 8);
            SetDacPalette(text.data());
            break;
        case mode::Vga25:
        case mode::Vga50:
            SetVideoMode(0x13);
            SetDacPalette(vga.data());
            break;
        default:
            // Returning here leaves ScreenLines and ScreenLastOffset at the previous mode's
            // values.
            HideCursor();
            return;
    }
    ScreenLines = LinesOfMode(screenMode);
    // The last byte of the last row: 25 lines give 3999.
    ScreenLastOffset = static_cast<uint16_t>(ScreenLines * 160 - 1);
    HideCursor();
}

}  // namespace px
