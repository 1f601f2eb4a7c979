// The three colour toggles, put on the screen at once.
#include "px/view/colour_modes.h"

#include "px/core/state.h"
#include "px/render/render_buffer.h"
#include "px/sys/services.h"
#include "px/view/palettes.h"
#include "px/view/scrollback.h"
#include "px/view/wide_view.h"

namespace px {

namespace {

// Walking this many cells touches 16,000 bytes of RenderBuffer and 8,000 of the attribute store,
// so neither may be smaller.
constexpr uint16_t kToggledCells = 8000;  // 50 rows of an ordinary file or a wide one

}  // namespace

void ToggleGrey() {
    Settings.GreyOn = !Settings.GreyOn;
    // The DAC is loaded just after a retrace, so the change does not tear the picture.
    WaitRetraceEnd();
    SetDacPalette(Settings.GreyOn ? ViewGreyPalette.data() : ViewPalette.data());
}

void ToggleIce() {
    if (mode::IsPreview(Settings.DisplayMode)) return;
    Settings.IceOn = !Settings.IceOn;
    WaitRetraceEnd();
    SetBrightBackground(Settings.IceOn);
}

void ToggleAscii() {
    if (mode::IsPreview(Settings.DisplayMode)) return;
    Settings.AsciiOn = !Settings.AsciiOn;
    uint8_t* store = AttrStore();
    for (uint16_t i = 0; i < kToggledCells; ++i) {
        uint8_t& attribute = RenderBuffer[2 * i + 1];
        if (Settings.AsciiOn) {
            // The true attribute is saved before it is overwritten. Toggling off copies it back,
            // so rows that move while the view is on must move in the store too.
            store[i] = attribute;
            attribute = kPlainAttribute;
        } else {
            attribute = store[i];
        }
    }
    if (WideFile) {
        DrawWideWindow();
    } else {
        ShowRenderBuffer();
    }
}

}  // namespace px
