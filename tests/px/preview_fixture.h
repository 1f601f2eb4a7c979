// In-process viewings for the preview modes and the 160-column view: PX
// started with the given switches on a fresh C:, one file viewed as the
// viewing sequence does, keys fed while PX waits for input and, on request,
// one key typed during a busy stretch (after a number of polls).
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <deque>
#include <memory>
#include <string>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/core/state.h"
#include "px/shell/viewing.h"
#include "px/view/palettes.h"
#include "px/view/scrollback.h"
#include "px/view/wide_view.h"
#include "tests/px/render_fixture.h"

namespace pxtest {

struct Rgb {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

inline void PrintTo(const Rgb& c, std::ostream* os) {
    *os << "(" << int(c.r) << "," << int(c.g) << "," << int(c.b) << ")";
}

// The SGR sequence that sets exactly attribute a.
inline std::string SgrFor(uint8_t a) {
    static const char kAnsi[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};
    std::string s = "\x1b[0;";
    if (a & 0x08) s += "1;";
    if (a & 0x80) s += "5;";
    s += std::string("3") + kAnsi[a & 7] + ";4" + kAnsi[(a >> 4) & 7] + "m";
    return s;
}

// A key typed while PX is busy: at the polls-th look at the input after
// the first `after` fed keys were delivered.
struct BusyKey {
    std::size_t after = 0;
    // 0: never.
    int polls = 0;
    uint16_t key = 0;
};

class PreviewFeeder : public pc::Host {
public:
    PreviewFeeder(std::deque<uint16_t> keys, BusyKey busy) : keys_(std::move(keys)), busy_(busy) {}
    void Idle() override {
        if (keys_.empty()) pc::Terminate(124);
        pc::KeyboardPush(keys_.front());
        keys_.pop_front();
        ++delivered_;
    }
    void Poll() override {
        if (busy_.polls > 0 && delivered_ >= busy_.after && --busy_.polls == 0) {
            pc::KeyboardPush(busy_.key);
        }
    }

private:
    std::deque<uint16_t> keys_;
    BusyKey busy_;
    std::size_t delivered_ = 0;
};

class PreviewFixture : public RenderFixture {
protected:
    void TearDown() override {
        pc::AttachHost(nullptr);
        ForgetViewing();
        RenderFixture::TearDown();
    }

    // A viewing ended by the feeder leaves its files marked open and may
    // leave WideFile set; a fresh machine knows nothing of them.
    static void ForgetViewing() {
        px::ScrollbackFile = {};
        px::WideRecords = {};
        px::WideFile = false;
    }

    // Views C:\name; keys are fed one per wait for input, and the busy key
    // typed while PX is busy. False when the viewing was still waiting after
    // the last key.
    bool View(const std::string& name, std::deque<uint16_t> keys, BusyKey busy = {}) {
        feeder_ = std::make_unique<PreviewFeeder>(std::move(keys), busy);
        pc::AttachHost(feeder_.get());
        px::AbortRequested = false;
        ForgetViewing();
        exitCode_ = -1;
        try {
            px::ViewFile(px::PathText("C:\\" + name));
        } catch (const pc::ProgramExit& exit) {
            exitCode_ = exit.code;
            return false;
        }
        return true;
    }

    static uint8_t Pixel(int x, int y) { return pc::GraphicsMemory()[y * 320 + x]; }
    static Rgb Dac(int index) {
        std::array<uint8_t, 3> rgb{};
        pc::VideoGetDacBlock(static_cast<uint16_t>(index), 1, rgb.data());
        return {rgb[0], rgb[1], rgb[2]};
    }
    static Rgb Entry(const px::PaletteTable& table, int index) {
        return {table[index * 3], table[index * 3 + 1], table[index * 3 + 2]};
    }

    std::unique_ptr<PreviewFeeder> feeder_;
    // When the viewing ended the program: 124 once the keys ran out.
    int exitCode_ = -1;
};

// Raw 160-column records: one 320-byte line each, cell k at 2k.
struct WideFileBuilder {
    std::string bytes;
    // A line of 160 cells of c in attribute a.
    WideFileBuilder& Line(uint8_t c, uint8_t a) {
        for (int k = 0; k < 160; ++k) {
            bytes += static_cast<char>(c);
            bytes += static_cast<char>(a);
        }
        return *this;
    }
};

}  // namespace pxtest
