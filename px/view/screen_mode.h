// The display modes as the viewers and the browser enter them: the video
// mode, the font, the palette of the current colour settings, and the screen
// geometry.
#pragma once

#include <array>
#include <cstdint>

namespace px {

// The font of the piece being viewed, 256 glyphs of ViewFontHeight bytes:
// loaded over the ROM font by a text mode of that cell height. 0: none.
extern std::array<uint8_t, 256 * 16> ViewFont;
extern uint8_t ViewFontHeight;

// 3 (the browser's own text mode, its own palette), 8025h, 8050h, 3225h or
// 3250h; any other value changes nothing but hides the cursor.
void SetScreenMode(uint16_t screenMode);

}  // namespace px
