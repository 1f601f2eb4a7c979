// Any bytes viewed as one of the other formats: the first byte picks the
// extension (XB, ADF, IDF, TND, PCB, AVT), the display mode and the
// scrollback, and the view is paged with every key as the BIN harness does.
// The view must stay inside its buffers, leave no scratch file behind and
// bring the ROM font and PX's own palette back for the browser.
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fuzz/fuzz_machine.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/core/state.h"
#include "px/shell/viewing.h"
#include "px/view/screen_mode.h"
#include "px/view/wide_view.h"

namespace {

fuzz::Pager User;

constexpr const char* kNames[] = {"ART.XB", "ART.ADF", "ART.IDF", "ART.TND", "ART.PCB", "ART.AVT", "ART.XB", "ART.TND"};
constexpr uint16_t kModes[] = {px::mode::Text25, px::mode::Text50, px::mode::Vga25, px::mode::Vga50};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartPx("artview", &User);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = size > 0 ? data[0] : 0;
    const char* name = kNames[choice & 7];
    px::Settings.DisplayMode = kModes[(choice >> 3) & 3];
    px::Settings.ScrollbackOn = (choice & 0x20) == 0;
    px::Settings.SlideShowOn = false;
    px::Settings.Speed = 0;

    fuzz::WriteInput(name, data, size);
    pc::KeyboardClear();
    User.Restart();
    px::ViewFile(px::PathText(std::string("C:\\") + name));
    px::SetScreenMode(px::mode::Browser);

    if (px::LineCount > px::kMaxPictureLines) std::abort();
    if (px::PanOffset > px::kWideRowCells || px::PanOffset % 2 != 0) std::abort();
    if (px::WideRecords.open || px::ViewFontHeight != 0) std::abort();
    if (std::memcmp(pc::VideoTextFont(), pc::VideoFont16(), 256 * 16) != 0) std::abort();
    for (const auto& entry : std::filesystem::directory_iterator(fuzz::Root())) {
        if (entry.path().filename().string().rfind("PXART", 0) == 0) std::abort();
    }
    std::filesystem::remove(fuzz::Root() / name);
    return 0;
}
