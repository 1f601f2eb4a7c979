// The colour modes a user switches while a picture is shown: grey scale,
// iCE colour (bright backgrounds instead of blinking) and the ASCII view
// (every cell light grey on black, the true attributes kept aside).
#pragma once

namespace px {

void ToggleGrey();
void ToggleIce();
void ToggleAscii();

}  // namespace px
