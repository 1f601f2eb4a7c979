// The palette effects and the screen effects on a bare machine: what
// reaches the DAC, how often, and what is left on the screen.
#include <gtest/gtest.h>

#include <array>

#include "platform/video.h"
#include "reader/palette.h"
#include "reader/screen_effects.h"
#include "reader_fixture.h"

namespace reader_test {
namespace {

using Effects = ReaderMachine;

constexpr std::array<uint8_t, 768> kBlack{};

std::array<uint8_t, 768> Dac() {
    std::array<uint8_t, 768> dac{};
    pc::ReadDac(dac);
    return dac;
}

// A palette whose values do not divide evenly at any step.
reader::Palette Ramp() {
    reader::Palette palette{};
    // The remainder keeps each value within 0 to 63, the range of a 6-bit DAC register: entry 8 is
    // 57, entry 9 wraps from 64 to 0.
    for (int i = 0; i < reader::kPaletteBytes; ++i) palette[i] = static_cast<uint8_t>((i * 7 + 1) % 64);
    return palette;
}

TEST_F(Effects, BlackPaletteBlanksAll256Registers) {
    pc::VideoSetMode(0x13);  // a palette with every register coloured
    trace.clear();
    reader::BlackPalette();
    EXPECT_EQ(Dac(), kBlack);
    pc::VideoSetMode(0x03);  // closes the run of port writes
    EXPECT_EQ(CountTrace("dac-port 0 256"), 1);
}

TEST_F(Effects, ReadPaletteGivesTheRegistersInOrder) {
    reader::Palette palette{};
    reader::ReadPalette(palette);
    const auto dac = Dac();
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), dac.begin()));
}

TEST_F(Effects, FadeOutWrites64PalettesEndingBlack) {
    const reader::Palette ramp = Ramp();
    // The fade gets its own copy, so comparing it with ramp afterwards shows whether FadeOut
    // altered its argument.
    reader::Palette passed = ramp;
    reader::FadeOut(passed);
    EXPECT_EQ(Dac(), kBlack);
    EXPECT_EQ(passed, ramp);
    pc::VideoSetMode(0x03);
    EXPECT_EQ(CountTrace("dac-port 0 256"), 64);
}

TEST_F(Effects, FadeInWrites101PalettesEndingOnThePalette) {
    const reader::Palette ramp = Ramp();
    reader::FadeIn(ramp);
    const auto dac = Dac();
    EXPECT_TRUE(std::equal(ramp.begin(), ramp.end(), dac.begin()));
    pc::VideoSetMode(0x03);
    EXPECT_EQ(CountTrace("dac-port 0 256"), 101);
}

TEST_F(Effects, EveryPaletteStepTakesOneFrame) {
    const uint64_t start = pc::NowMicroseconds();
    reader::FadeIn(Ramp());
    const uint64_t elapsed = pc::NowMicroseconds() - start;
    // The clock runs in virtual time, so host speed does not matter. A frame is taken as 14286
    // microseconds, about 1/70 second; 101 palettes have 100 gaps between them, which gives the
    // lower bound.
    EXPECT_GE(elapsed, 100u * 14286u);
    EXPECT_LE(elapsed, 101u * 14286u);
}

TEST_F(Effects, ScrollOffLeaves25BlankRows) {
    uint8_t* screen = pc::TextMemory();
    for (int i = 0; i < 4000; i += 2) {
        // Even offsets hold characters and odd ones attributes. As i is even, the letters run A,
        // C, E up to Y and then repeat, so no cell is blank before the scroll.
        screen[i] = static_cast<uint8_t>('A' + i % 26);
        screen[i + 1] = 0x1F;
    }
    const uint64_t start = pc::NowMicroseconds();
    reader::ScrollOff();
    for (int i = 0; i < 4000; i += 2) ASSERT_EQ(screen[i], ' ') << "cell " << i / 2;
    EXPECT_GE(pc::NowMicroseconds() - start, 24u * 14286u);
}

TEST_F(Effects, HideAndShowCursorKeepTheShape) {
    pc::VideoSetCursorShape(0x0607);
    reader::HideCursor();
    EXPECT_FALSE(pc::VideoCursorVisible());
    EXPECT_EQ(pc::VideoCursorShape(), 0x2607);
    reader::ShowCursor();
    EXPECT_TRUE(pc::VideoCursorVisible());
    EXPECT_EQ(pc::VideoCursorShape(), 0x0607);
}

}  // namespace
}  // namespace reader_test
