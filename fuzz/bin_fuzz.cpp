// The 160-column view on any bytes: the input is viewed as a BIN file, in a
// display mode and with the scrollback, ASCII view and iCE settings chosen
// by its first byte, and paged with every key of the view (End, Right,
// PgDn, Home, Left, Down, PgUp, Up, then Enter). The view must stay inside
// its buffers and video memory, count at most the longest picture and keep
// its window on the record.
#include <array>
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_machine.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "px/core/state.h"
#include "px/shell/viewing.h"
#include "px/view/screen_mode.h"
#include "px/view/wide_view.h"

namespace {

fuzz::Pager User;

constexpr uint16_t kModes[] = {px::mode::Text25, px::mode::Text50, px::mode::Vga25, px::mode::Vga50};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartPx("bin", &User);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = size > 0 ? data[0] : 0;
    px::Settings.DisplayMode = kModes[choice & 3];
    px::Settings.ScrollbackOn = (choice & 4) == 0;
    px::Settings.AsciiOn = (choice & 8) != 0;
    px::Settings.IceOn = (choice & 16) != 0;
    px::Settings.GreyOn = (choice & 32) != 0;
    px::Settings.SlideShowOn = false;
    px::Settings.Speed = 0;

    fuzz::WriteInput("ART.BIN", data, size);
    pc::KeyboardClear();
    User.Restart();
    px::ViewFile(px::PathText("C:\\ART.BIN"));
    px::SetScreenMode(px::mode::Browser);

    if (px::LineCount == 0 || px::LineCount > px::kMaxPictureLines) std::abort();
    if (px::PanOffset > px::kWideRowCells || px::PanOffset % 2 != 0) std::abort();
    if (px::WideRecords.open) std::abort();
    return 0;
}
