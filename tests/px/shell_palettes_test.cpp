// The built-in palettes: the 16 text colours as the adapter shows them in
// both kinds of mode, the VGA default set's ramps and hue series, and the
// grey tables.
#include "px/view/palettes.h"

#include <gtest/gtest.h>

namespace {

// The components are on the DAC's scale from 0 to 63, not 0 to 255.
struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

// A table holds three bytes for each register, so index 7 reads bytes 21 to 23.
Rgb At(const px::PaletteTable& table, int index) {
    return {table[index * 3], table[index * 3 + 1], table[index * 3 + 2]};
}

// Colour, its RGB and its grey.
constexpr struct {
    Rgb rgb;
    // Green weighs most in the grey and blue least: a single component of 42 gives 25 for green,
    // 13 for red and 5 for blue.
    uint8_t grey;
} kColours[16] = {
    {{0, 0, 0}, 0},      {{0, 0, 42}, 5},     {{0, 42, 0}, 25},    {{0, 42, 42}, 29},
    {{42, 0, 0}, 13},    {{42, 0, 42}, 17},   {{42, 21, 0}, 25},   {{42, 42, 42}, 42},
    {{21, 21, 21}, 21},  {{21, 21, 63}, 26},  {{21, 63, 21}, 46},  {{21, 63, 63}, 50},
    {{63, 21, 21}, 34},  {{63, 21, 63}, 38},  {{63, 63, 21}, 58},  {{63, 63, 63}, 63},
};
// The DAC registers the attribute controller picks for text colours 0-15.
constexpr int kTextRegisters[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

TEST(Palettes, SixteenColoursAreTheSameInTextAndPreviewModes) {
    for (int colour = 0; colour < 16; ++colour) {
        const Rgb grey{kColours[colour].grey, kColours[colour].grey, kColours[colour].grey};
        // Text modes reach a colour through the attribute controller, so colour 6 is looked up in
        // register 20 here, but in register 6 of the VGA table below.
        EXPECT_EQ(At(px::BuiltInTextPalette, kTextRegisters[colour]), kColours[colour].rgb) << colour;
        EXPECT_EQ(At(px::BuiltInVgaPalette, colour), kColours[colour].rgb) << colour;
        EXPECT_EQ(At(px::BuiltInTextGreyPalette, kTextRegisters[colour]), grey) << colour;
        EXPECT_EQ(At(px::BuiltInVgaGreyPalette, colour), grey) << colour;
    }
}

TEST(Palettes, VgaDefaultSet) {
    const uint8_t ramp[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) EXPECT_EQ(At(px::BuiltInVgaPalette, 16 + i), (Rgb{ramp[i], ramp[i], ramp[i]}));
    // The hue series have 24 entries each. Blue starts at 32, returns paler at 56 and 80, and
    // darker from 104 and 176 on. Nine series fill 32 to 247, and the last eight registers are
    // black.
    const std::pair<int, Rgb> entries[] = {
        {32, {0, 0, 63}},    {33, {16, 0, 63}},  {36, {63, 0, 63}},  {40, {63, 0, 0}},
        {44, {63, 63, 0}},   {48, {0, 63, 0}},   {52, {0, 63, 63}},  {55, {0, 16, 63}},
        {56, {31, 31, 63}},  {80, {45, 45, 63}}, {103, {45, 49, 63}}, {104, {0, 0, 28}},
        {128, {14, 14, 28}}, {152, {20, 20, 28}}, {176, {0, 0, 16}}, {200, {8, 8, 16}},
        {224, {11, 11, 16}}, {232, {16, 11, 11}}, {244, {11, 16, 16}}, {247, {11, 12, 16}},
        {248, {0, 0, 0}},    {255, {0, 0, 0}},
    };
    for (auto [index, rgb] : entries) EXPECT_EQ(At(px::BuiltInVgaPalette, index), rgb) << index;
}

TEST(Palettes, GreyTablesFollowTheRuleWithTwoExceptions) {
    for (int i = 0; i < 256; ++i) {
        Rgb colour = At(px::BuiltInVgaPalette, i);
        uint8_t g = px::GreyOf(colour.r, colour.g, colour.b);
        // At these two registers the table holds one less than GreyOf gives: 12 for 13, and 14 for
        // 15.
        if (i == 232) g = 12;
        if (i == 244) g = 14;
        EXPECT_EQ(At(px::BuiltInVgaGreyPalette, i), (Rgb{g, g, g})) << i;
        Rgb text = At(px::BuiltInTextPalette, i);
        uint8_t t = px::GreyOf(text.r, text.g, text.b);
        EXPECT_EQ(At(px::BuiltInTextGreyPalette, i), (Rgb{t, t, t})) << i;
    }
    // Without the exceptions the rule would give 13 and 15 there.
    EXPECT_EQ(px::GreyOf(16, 11, 11), 13);
    EXPECT_EQ(px::GreyOf(11, 16, 16), 15);
}

TEST(Palettes, TextTableBeyondTheEgaSet) {
    // These text registers repeat the VGA grey table, including its exceptions at 232 and 244, so
    // a change to one table must be made in the other as well.
    for (int i = 64; i < 248; ++i)
        EXPECT_EQ(At(px::BuiltInTextPalette, i), At(px::BuiltInVgaGreyPalette, i)) << i;
    for (int i = 248; i < 256; ++i) EXPECT_EQ(At(px::BuiltInTextPalette, i), (Rgb{0, 0, 0})) << i;
    // In an EGA colour number, bit 1 gives green 42, and bits 5 and 3 add 21 to red and blue.
    EXPECT_EQ(At(px::BuiltInTextPalette, 0x2A), (Rgb{21, 42, 21}));  // bits 5, 3, 1 set
}

}  // namespace
