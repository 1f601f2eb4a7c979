// The ANSI interpreter on any bytes: the input is rendered as a file, in a
// display mode and with the scrollback, ASCII view and iCE settings chosen
// by its first byte. The render position must stay inside the window.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_machine.h"
#include "px/core/state.h"
#include "px/render/ansi.h"
#include "px/render/render_buffer.h"
#include "px/sys/files.h"
#include "px/view/scrollback.h"

namespace {

struct Geometry {
    uint16_t displayMode;
    uint16_t lines;
};
constexpr Geometry kModes[] = {
    {px::mode::Text25, 25},
    {px::mode::Text50, 50},
    {px::mode::Vga25, 100},
    {px::mode::Vga50, 200},
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartPx("ansi");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = size > 0 ? data[0] : 0;
    const Geometry& geometry = kModes[choice & 3];
    px::Settings.DisplayMode = geometry.displayMode;
    px::Settings.ScrollbackOn = (choice & 4) == 0;
    px::Settings.AsciiOn = (choice & 8) != 0;
    px::Settings.IceOn = (choice & 16) != 0;
    px::Settings.Speed = 0;
    px::ScreenLines = geometry.lines;
    px::ScreenLastOffset = static_cast<uint16_t>(geometry.lines * 160 - 1);

    fuzz::WriteInput("ART.ANS", data, size);
    px::RenderFile(px::PathText("C:\\ART.ANS"));
    // As the viewer does after paging: the scratch file goes.
    if (px::Settings.ScrollbackOn) px::DeleteFile(px::ScrollbackName);

    if (!px::RenderOpened || px::RenderPos > px::ScreenLastOffset || px::RenderPos % 2 != 0 ||
        px::SeqLength != 0) {
        std::abort();
    }
    return 0;
}
