// The PCX viewer on any bytes: the input is viewed as a file, every wait
// for a key answered at once. Whatever the header says, the viewer must
// stay inside its buffers and video memory and end in the browser's text
// mode.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_machine.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/core/state.h"
#include "px/pcx/pcx_viewer.h"

namespace {

class AnyKey : public pc::Host {
public:
    void Idle() override { pc::KeyboardPush(pc::key::Enter); }
    void Poll() override {}
};
AnyKey User;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartPx("pcx", &User);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("IMAGE.PCX", data, size);
    pc::KeyboardClear();
    px::ViewPcxFile(px::PathText("C:\\IMAGE.PCX"));
    if (pc::VideoMode() != 0x03 || px::ScreenLines != 25) std::abort();
    return 0;
}
