// The PCX viewer in-process: a powered-on machine with drive C:, and a
// stand-in for the user that notes the picture the viewer shows when it
// first waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/core/state.h"
#include "px/pcx/pcx_viewer.h"
#include "px/render/ansi.h"
#include "px/sys/services.h"
#include "tests/px/shell_machine.h"

namespace pxtest {

using px_test::PxMachine;

// Stands in for the user: types one key at a chosen look at the keyboard,
// notes the picture when the viewer first waits for a key, and answers
// every wait with Enter.
class PcxUser : public pc::Host {
public:
    int keyAtPoll = 0;
    uint16_t key = 0;
    int waits = 0;
    uint8_t mode = 0;
    std::vector<uint8_t> graphics;
    std::array<std::vector<uint8_t>, 4> planes;
    std::array<uint8_t, 768> dac{};
    std::unique_ptr<pc::Frame> frame = std::make_unique<pc::Frame>();

    void Poll() override {
        if (++polls_ == keyAtPoll) pc::KeyboardPush(key);
    }
    void Idle() override {
        if (waits++ == 0) Note();
        if (waits > 10) pc::Terminate(124);
        pc::KeyboardPush(pc::key::Enter);
    }

private:
    void Note() {
        mode = pc::VideoMode();
        graphics.assign(pc::GraphicsMemory(), pc::GraphicsMemory() + pc::kGraphicsMemoryBytes);
        for (int p = 0; p < 4; ++p) planes[p].assign(pc::Plane(p), pc::Plane(p) + pc::kPlaneBytes);
        pc::ReadDac(dac);
        pc::RenderFrame(*frame);
    }
    int polls_ = 0;
};

class PcxView : public PxMachine {
protected:
    void SetUp() override {
        PxMachine::SetUp();
        px::ScreenLines = 25;
        px::ScreenLastOffset = 3999;
        px::AbortRequested = false;
        px::RenderAborted = false;
    }
    void TearDown() override {
        pc::AttachHost(nullptr);
        PxMachine::TearDown();
    }

    // Views C:\IMAGE.PCX holding bytes (absent when bytes is null); the
    // microseconds that passed.
    uint64_t View(const std::string* bytes) {
        if (bytes != nullptr) HostFile("IMAGE.PCX", *bytes);
        pc::AttachHost(&user);
        const uint64_t start = pc::NowMicroseconds();
        px::ViewPcxFile(px::PathText("C:\\IMAGE.PCX"));
        pc::AttachHost(nullptr);
        return pc::NowMicroseconds() - start;
    }
    uint64_t View(const std::string& bytes) { return View(&bytes); }

    // Bytes of screen row y (mode 13h) as the viewer left them before its key.
    std::vector<uint8_t> ShownRow(int y, int count) const {
        return {user.graphics.begin() + y * 320, user.graphics.begin() + y * 320 + count};
    }

    PcxUser user;
};

}  // namespace pxtest
