// The status panel: the bracketed settings fields of the top two and the
// bottom two rows of the browser, the toggles, and the typed mask and path.
#pragma once

namespace px {

// Each writes its field from the current setting.
void RedrawDisplayModeField();
void RedrawScrollbackField();
void RedrawSpeedField();
void RedrawFileMaskField();
void RedrawSlideShowField();
void RedrawPathField();
void RedrawIceField();
void RedrawGreyField();
void RedrawAsciiField();
// All nine, in the order above.
void RedrawStatusFields();

// Invert a setting and redraw its field.
void ToggleScrollbackField();
void ToggleSlideShowField();
void ToggleGreyField();
void ToggleAsciiField();
void ToggleIceField();

// Ask for a new FileMask or BrowseDir; with no text typed the setting and
// its field stay and KeyCode becomes 0, so that no new scan follows.
void EditFileMask();
void EditBrowseDir();

}  // namespace px
