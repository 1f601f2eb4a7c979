// The display modes as the viewers and the browser enter them: the video
// mode, the font, the palette of the current colour settings, and the screen
// geometry.
#pragma once

#include <cstdint>

namespace px {

// 3 (the browser's own text mode, its own palette), 8025h, 8050h, 3225h or
// 3250h; any other value changes nothing but hides the cursor.
void SetScreenMode(uint16_t screenMode);

}  // namespace px
