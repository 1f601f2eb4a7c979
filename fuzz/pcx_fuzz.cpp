// The PCX viewer on any bytes: the input is viewed as a file, every wait
// for a key answered at once. Whatever the header says, the viewer must
// stay inside its buffers and video memory and end in the browser's text
// mode.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/pcx/pcx_viewer.h"
#include "px/shell/state.h"

namespace {

namespace fs = std::filesystem;

fs::path Root;

void RemoveRoot() {
    std::error_code ignored;
    fs::remove_all(Root, ignored);
}

class AnyKey : public pc::Host {
public:
    void Idle() override { pc::KeyboardPush(pc::key::Enter); }
    void Poll() override {}
};
AnyKey User;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    Root = fs::temp_directory_path() / ("px-fuzz-pcx-" + std::to_string(::getpid()));
    fs::create_directories(Root);
    std::atexit(RemoveRoot);
    pc::MachineConfig config;
    config.rootDirectory = Root.string();
    config.mousePresent = false;
    pc::ResetMachine(config);
    pc::AttachHost(&User);
    px::ParseCommandLine();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::ofstream(Root / "IMAGE.PCX", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    pc::KeyboardClear();
    px::ViewPcxFile(px::PathText("C:\\IMAGE.PCX"));
    if (pc::VideoMode() != 0x03 || px::ScreenLines != 25) std::abort();
    return 0;
}
