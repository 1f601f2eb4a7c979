// The ANSI interpreter on any bytes: the input is rendered as a file, in a
// display mode and with the scrollback, ASCII view and iCE settings chosen
// by its first byte. The render position must stay inside the window.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "px/render/ansi.h"
#include "px/render/render_buffer.h"
#include "px/shell/state.h"

namespace {

namespace fs = std::filesystem;

fs::path Root;

void RemoveRoot() {
    std::error_code ignored;
    fs::remove_all(Root, ignored);
}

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
    Root = fs::temp_directory_path() / ("px-fuzz-ansi-" + std::to_string(::getpid()));
    fs::create_directories(Root);
    std::atexit(RemoveRoot);
    pc::MachineConfig config;
    config.rootDirectory = Root.string();
    config.mousePresent = false;
    pc::ResetMachine(config);
    px::ParseCommandLine();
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

    std::ofstream(Root / "ART.ANS", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    px::RenderFile(px::PathText("C:\\ART.ANS"));

    if (!px::RenderOpened || px::RenderPos > px::ScreenLastOffset || px::RenderPos % 2 != 0 ||
        px::SeqLength != 0) {
        std::abort();
    }
    return 0;
}
