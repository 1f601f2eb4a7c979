// Preview and wide viewings through the real binary, looked at as the
// screen shows them: the picture dump with the DAC in force.
#include <gtest/gtest.h>

#include "tests/px/export_run.h"
#include "tests/px/view_run.h"

namespace pxtest {
namespace {

struct Colour {
    int r = 0, g = 0, b = 0;
    bool operator==(const Colour&) const = default;
};

void PrintTo(const Colour& c, std::ostream* os) { *os << "(" << c.r << "," << c.g << "," << c.b << ")"; }

Colour At(const Picture& p, int x, int y) {
    const uint8_t* rgb = p.At(x, y);
    return {rgb[0], rgb[1], rgb[2]};
}

// 6-bit DAC values as the screen shows them.
int Shown(int v) { return (v * 255 + 31) / 63; }

// One brown full block (colour 6), centred as a one-line picture.
struct BrownCase {
    const char* name;
    const char* switches;
    int width;
    int x, y;
    Colour want;
};

void PrintTo(const BrownCase& c, std::ostream* os) { *os << c.name; }

class Brown : public ::testing::TestWithParam<BrownCase> {};

TEST_P(Brown, InEveryMode) {
    const BrownCase& c = GetParam();
    ViewRun run;
    run.Write("ART.ANS", "\x1b[33m\xDB");
    const auto png = run.Path("final.png");
    run.Run("", std::string(c.switches) + " /V /L:1 ART.ANS", "--final " + png.string());
    Picture picture;
    ASSERT_TRUE(ReadPicture(png, picture));
    EXPECT_EQ(picture.width, c.width);
    EXPECT_EQ(At(picture, c.x, c.y), c.want);
    EXPECT_EQ(At(picture, c.x + 8, c.y), (Colour{0, 0, 0}));
}

const Colour kBrown{Shown(42), Shown(21), Shown(0)};
const Colour kBrownGrey{Shown(25), Shown(25), Shown(25)};

// Line 1 of a one-line picture: text row 13 of 25 or 25 of 50; pixel row
// 99 in VGA50, 98 and 99 in VGA25.
INSTANTIATE_TEST_SUITE_P(
    Preview, Brown,
    ::testing::Values(BrownCase{"Text25", "", 640, 4, 12 * 16 + 8, kBrown},
                      BrownCase{"Text25Grey", "/G:ON", 640, 4, 12 * 16 + 8, kBrownGrey},
                      BrownCase{"Text50", "/M:50", 640, 4, 24 * 8 + 4, kBrown},
                      BrownCase{"Vga25", "/M:VGA25", 320, 120, 98, kBrown},
                      BrownCase{"Vga50", "/M:VGA50", 320, 120, 99, kBrown},
                      BrownCase{"Vga50Grey", "/M:VGA50 /G:ON", 320, 120, 99, kBrownGrey}),
    [](const auto& info) { return std::string(info.param.name); });

// A 300-line BIN viewed from the browser in VGA50 without scrollback: the
// band fills, scrolls, and ends with lines 101 to 300, the last on the
// bottom row. Line n is 160 full blocks in colour 9 (n odd) or 12 (n even).
TEST(WideDump, Vga50WithoutScrollbackEndsOnTheLastLines) {
    ViewRun run;
    std::string bytes;
    for (int n = 1; n <= 300; ++n) {
        for (int k = 0; k < 160; ++k) bytes += std::string("\xDB") + (n % 2 ? '\x09' : '\x0C');
    }
    run.Write("ART.BIN", bytes);
    const auto png = run.Path("final.png");
    run.Run("Enter", "/M:VGA50 /B:OFF ART.BIN", "--final " + png.string());
    Picture picture;
    ASSERT_TRUE(ReadPicture(png, picture));
    ASSERT_EQ(picture.width, 320);
    const Colour brightBlue{Shown(21), Shown(21), Shown(63)};
    const Colour brightRed{Shown(63), Shown(21), Shown(21)};
    for (int y = 0; y < 200; ++y) {
        const int line = 101 + y;
        const Colour want = line % 2 ? brightBlue : brightRed;
        ASSERT_EQ(At(picture, 80, y), want) << "row " << y;
        ASSERT_EQ(At(picture, 239, y), want) << "row " << y;
        ASSERT_EQ(At(picture, 79, y), (Colour{0, 0, 0})) << "row " << y;
        ASSERT_EQ(At(picture, 240, y), (Colour{0, 0, 0})) << "row " << y;
    }
}

}  // namespace
}  // namespace pxtest
