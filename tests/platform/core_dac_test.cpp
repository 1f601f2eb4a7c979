// The DAC: default palettes, BIOS access, the ports with their
// auto-increment, the grey conversion and the trace of palette loads.
#include <array>

#include "platform/timer.h"
#include "platform/video.h"
#include "tests/platform/core_machine.h"

namespace {

using core_test::CoreMachine;

// Writes the DAC by one route, through BIOS calls, mode sets or ports, and compares what comes
// back with fixed values, mostly through Register. The fixture adds nothing to CoreMachine, whose
// SetUp powers the machine on in virtual time, so each test starts from the power-on palette and
// an empty trace. Port access depends on order: the address goes out first, then three accesses of
// port 3C9h serve one register as red, green and blue. The last test looks at the trace lines
// instead of the colours.
class CoreDac : public CoreMachine {};

// Copies out all 256 registers and picks three values, so register 255 comes from entries 765 to
// 767. The index is not checked and must lie in 0 to 255.
std::array<uint8_t, 3> Register(int index) {
    std::array<uint8_t, 768> dac{};
    pc::ReadDac(dac);
    return {dac[index * 3], dac[index * 3 + 1], dac[index * 3 + 2]};
}

// One expected default: after a set of this mode, the register holds these red, green and blue
// values, each 0 to 63.
struct DefaultCase {
    uint8_t mode;
    int index;
    std::array<uint8_t, 3> rgb;
};

TEST_F(CoreDac, DefaultPalettesAfterAModeSet) {
    const DefaultCase cases[] = {
        // Mode 13h: the 16 colours, the greys, the three hue series, black.
        {0x13, 6, {42, 21, 0}},   {0x13, 8, {21, 21, 21}},  {0x13, 9, {21, 21, 63}},
        {0x13, 15, {63, 63, 63}}, {0x13, 16, {0, 0, 0}},    {0x13, 17, {5, 5, 5}},
        {0x13, 28, {45, 45, 45}}, {0x13, 31, {63, 63, 63}}, {0x13, 32, {0, 0, 63}},
        {0x13, 33, {16, 0, 63}},  {0x13, 40, {63, 0, 0}},   {0x13, 48, {0, 63, 0}},
        {0x13, 56, {31, 31, 63}}, {0x13, 80, {45, 45, 63}}, {0x13, 103, {45, 49, 63}},
        {0x13, 104, {0, 0, 28}},  {0x13, 112, {28, 0, 0}},  {0x13, 176, {0, 0, 16}},
        {0x13, 247, {11, 12, 16}}, {0x13, 248, {0, 0, 0}},  {0x13, 255, {0, 0, 0}},
        // Text mode: the 64 EGA colours, then as mode 13h.
        {0x03, 6, {42, 42, 0}},   {0x03, 20, {42, 21, 0}},  {0x03, 7, {42, 42, 42}},
        {0x03, 56, {21, 21, 21}}, {0x03, 57, {21, 21, 63}}, {0x03, 63, {63, 63, 63}},
        {0x03, 36, {63, 0, 0}},   {0x03, 64, {63, 31, 31}},  {0x03, 104, {0, 0, 28}},
        // Mode 0Dh: the DAC as in mode 13h.
        {0x0D, 6, {42, 21, 0}},   {0x0D, 20, {14, 14, 14}},
    };
    // There is no power-on between cases, so each change of mode must replace the palette the last
    // one left. Register 6 shows it: 42,21,0 in mode 13h, 42,42,0 in text mode, then 42,21,0 again
    // in mode 0Dh.
    for (const DefaultCase& c : cases) {
        pc::VideoSetMode(c.mode);
        EXPECT_EQ(Register(c.index), c.rgb) << "mode " << int(c.mode) << " register " << c.index;
    }
}

// Register 56 tells the two palettes apart: 21,21,21 in text mode, but 31,31,63 in mode 13h.
TEST_F(CoreDac, PowerOnPaletteIsTheTextModeOne) {
    EXPECT_EQ(Register(56), (std::array<uint8_t, 3>{21, 21, 21}));
}

TEST_F(CoreDac, BiosSingleAndBlockAccessKeepSixBits) {
    // FFh loses its top two bits and is kept as 3Fh, which is 63.
    pc::VideoSetDacRegister(5, 1, 2, 0xFF);
    EXPECT_EQ(Register(5), (std::array<uint8_t, 3>{1, 2, 63}));
    const uint8_t block[6] = {10, 11, 12, 20, 21, 22};
    // Two registers from 254 end exactly at the last one, so the whole block must survive the
    // round trip.
    pc::VideoSetDacBlock(254, 2, block);
    uint8_t back[6] = {};
    pc::VideoGetDacBlock(254, 2, back);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), std::vector<uint8_t>(block, block + 6));
}

TEST_F(CoreDac, BlockAccessStopsAtTheLastRegister) {
    std::array<uint8_t, 12> block{};
    block.fill(33);
    // Four registers from 254 would reach 257. The first two are stored and the rest dropped; a
    // wrap like that of the ports would turn register 0 from black to 33.
    pc::VideoSetDacBlock(254, 4, block.data());
    EXPECT_EQ(Register(255), (std::array<uint8_t, 3>{33, 33, 33}));
    EXPECT_EQ(Register(0), (std::array<uint8_t, 3>{0, 0, 0}));
}

TEST_F(CoreDac, PortWritesAdvanceAfterBlueAndWrapAt256) {
    pc::OutPort(0x3C8, 255);
    // The first three values fill register 255, the next three register 0 after the wrap, and the
    // 7 is left as the red of register 1 with no green or blue after it.
    for (uint8_t v : {1, 2, 3, 4, 5, 6, 7}) pc::OutPort(0x3C9, v);
    EXPECT_EQ(Register(255), (std::array<uint8_t, 3>{1, 2, 3}));
    EXPECT_EQ(Register(0), (std::array<uint8_t, 3>{4, 5, 6}));
    // A new address restarts at red.
    pc::OutPort(0x3C8, 10);
    // Had the unfinished register's position survived the new address, this 40 would land in green
    // instead of red.
    pc::OutPort(0x3C9, 40);
    pc::OutPort(0x3C9, 41);
    pc::OutPort(0x3C9, 42);
    EXPECT_EQ(Register(10), (std::array<uint8_t, 3>{40, 41, 42}));
    // The lone red value was stored although its register was never completed.
    EXPECT_EQ(Register(1)[0], 7);
}

TEST_F(CoreDac, PortReadsTakeThreeReadsPerRegister) {
    pc::VideoSetDacRegister(3, 10, 20, 30);
    pc::VideoSetDacRegister(4, 40, 50, 60);
    // Reading has its own address port, 3C7h. One address serves all six reads, as the third moves
    // on to register 4.
    pc::OutPort(0x3C7, 3);
    std::vector<uint8_t> read;
    for (int i = 0; i < 6; ++i) read.push_back(pc::InPort(0x3C9));
    EXPECT_EQ(read, (std::vector<uint8_t>{10, 20, 30, 40, 50, 60}));
}

TEST_F(CoreDac, GreyConversionRoundsTheWeightedSum) {
    struct Case {
        std::array<uint8_t, 3> rgb;
        uint8_t grey;
    };
    // The greys fit weights of 30, 59 and 11 percent rounded to the nearest: 10,20,30 gives 3 +
    // 11.8 + 3.3 = 18.1, so 18. Blue 4 gives 0.44 and falls to 0, blue 5 gives 0.55 and rises to
    // 1.
    const Case cases[] = {
        {{63, 0, 0}, 19}, {{0, 63, 0}, 37}, {{0, 0, 63}, 7},
        {{63, 63, 63}, 63}, {{10, 20, 30}, 18}, {{1, 1, 1}, 1}, {{0, 0, 4}, 0}, {{0, 0, 5}, 1},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        pc::VideoSetDacRegister(static_cast<uint16_t>(i), cases[i].rgb[0], cases[i].rgb[1], cases[i].rgb[2]);
    }
    // Lies beyond the converted registers 0 to 7. If it were converted too, its red would become
    // 19.
    pc::VideoSetDacRegister(100, 63, 0, 0);
    pc::VideoGreyConvert(0, static_cast<uint16_t>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const uint8_t g = cases[i].grey;
        EXPECT_EQ(Register(static_cast<int>(i)), (std::array<uint8_t, 3>{g, g, g})) << "case " << i;
    }
    EXPECT_EQ(Register(100), (std::array<uint8_t, 3>{63, 0, 0})) << "outside the range";
}

TEST_F(CoreDac, TraceOfBiosLoadsAndPortRuns) {
    std::array<uint8_t, 768> black{};
    pc::VideoSetDacBlock(0, 256, black.data());
    pc::VideoSetDacRegister(7, 1, 1, 1);
    // Register by register, each with its own address: one run.
    for (int i = 0; i < 256; ++i) {
        pc::OutPort(0x3C8, static_cast<uint8_t>(i));
        for (int c = 0; c < 3; ++c) pc::OutPort(0x3C9, 0);
    }
    // The port run's line comes after this wait in the trace, yet is stamped 0, the time the run
    // began.
    pc::WaitMicroseconds(100);
    // A run from 0 of 768 values, then one that completes no register.
    pc::OutPort(0x3C8, 0);
    for (int i = 0; i < 768; ++i) pc::OutPort(0x3C9, 0);
    // One value does not complete register 5, so this address leaves no line; the three values for
    // register 9 give "dac-port 9 1".
    pc::OutPort(0x3C8, 5);
    pc::OutPort(0x3C9, 0);
    pc::OutPort(0x3C8, 9);
    pc::OutPort(0x3C9, 0);
    pc::OutPort(0x3C9, 0);
    pc::OutPort(0x3C9, 0);
    // The run on register 9 must be traced before the mode line. The palette that the mode set
    // loads adds no dac line of its own.
    pc::VideoSetMode(0x13);
    const std::vector<std::string> expected = {
        "0 dac 0 256",        "0 dac 7 1",        "0 wait 100",   "0 dac-port 0 256",
        "100 dac-port 0 256", "100 dac-port 9 1", "100 mode 13h",
    };
    EXPECT_EQ(trace, expected);
}

}  // namespace
