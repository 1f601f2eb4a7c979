// The preview modes cell by cell: which colour a character's pixel or
// pixels take, where a rendered cell lands in the band, the shade blends
// and their registers, and the band's pixel-row steps.
#include <gtest/gtest.h>

#include "px/core/state.h"
#include "px/render/render_buffer.h"
#include "px/view/colour_modes.h"
#include "px/view/preview.h"
#include "px/view/screen_mode.h"
#include "px/view/scrollback.h"
#include "px/view/wide_view.h"
#include "tests/px/preview_fixture.h"

namespace pxtest {
namespace {

class Preview : public PreviewFixture {
protected:
    // PX in a preview mode with scrollback off, the viewer's palettes as for
    // a new file, the graphics screen entered.
    void StartPreview(const std::string& displayMode, std::vector<std::string> more = {}) {
        more.insert(more.begin(), {"/M:" + displayMode, "/B:OFF"});
        Start(more);
        px::WideFile = false;
        px::ViewPalette = px::VgaPalette;
        px::ViewGreyPalette = px::VgaGreyPalette;
        px::SetScreenMode(px::Settings.DisplayMode);
    }
};

struct CellCase {
    const char* name;
    const char* mode;
    uint8_t c;
    uint8_t attribute;
    uint8_t top;
    // VGA25 only; VGA50 leaves the row below alone.
    uint8_t bottom;
};

void PrintTo(const CellCase& c, std::ostream* os) { *os << c.name; }

class CellPixels : public Preview, public ::testing::WithParamInterface<CellCase> {};

TEST_P(CellPixels, TakeTheseColours) {
    const CellCase& c = GetParam();
    StartPreview(c.mode);
    px::PlotCellAt(c.c, c.attribute, 320 + 120);
    EXPECT_EQ(Pixel(120, 1), c.top);
    const bool vga25 = std::string(c.mode) == "VGA25";
    EXPECT_EQ(Pixel(120, 2), vga25 ? c.bottom : 0);
    EXPECT_EQ(Pixel(120, 0), 0);
    EXPECT_EQ(Pixel(121, 1), 0);
}

// Attribute 1Eh: yellow (14) on blue (1).
INSTANTIATE_TEST_SUITE_P(
    Preview, CellPixels,
    ::testing::Values(
        CellCase{"LetterVga50IsForeground", "VGA50", 'A', 0x1E, 14, 0},
        CellCase{"LetterVga25IsForegroundOverBackground", "VGA25", 'A', 0x1E, 14, 1},
        CellCase{"SpaceVga50IsBackground", "VGA50", ' ', 0x1E, 1, 0},
        CellCase{"SpaceVga25IsBackgroundTwice", "VGA25", ' ', 0x1E, 1, 1},
        CellCase{"Bit7PlaysNoPartInAPlainBackground", "VGA25", ' ', 0x9E, 1, 1},
        CellCase{"UnderscoreLitAboveNeverBelow", "VGA25", '_', 0x1E, 14, 1},
        CellCase{"Character175IsStillText", "VGA25", 175, 0x1E, 14, 1},
        CellCase{"EmptyGlyphIsBackground", "VGA25", 0, 0x1E, 1, 1},
        CellCase{"FullBlockBothHalves", "VGA25", 219, 0x1E, 14, 14},
        CellCase{"LowerHalfBlock", "VGA25", 220, 0x1E, 1, 14},
        CellCase{"UpperHalfBlock", "VGA25", 223, 0x1E, 14, 1},
        CellCase{"LeftHalfBlockBothHalves", "VGA25", 221, 0x1E, 14, 14},
        CellCase{"RightHalfBlockBothHalvesWhateverTheFont", "VGA25", 222, 0x1E, 14, 14},
        CellCase{"RightHalfBlockVga50", "VGA50", 222, 0x1E, 14, 0},
        CellCase{"SingleLineInTheLowerRows", "VGA25", 196, 0x1E, 1, 14},
        CellCase{"SingleLineVga50ShowsBackground", "VGA50", 196, 0x1E, 1, 0},
        CellCase{"DoubleLineInBothHalves", "VGA25", 205, 0x1E, 14, 14}),
    [](const auto& info) { return std::string(info.param.name); });

// "  A" on the second line in 1Eh: the cells land at column 120 + c of their
// line's pixel rows; nothing outside the band is touched.
TEST_F(Preview, RenderedCellsLandInTheBand) {
    for (const char* mode : {"VGA25", "VGA50"}) {
        SCOPED_TRACE(mode);
        StartPreview(mode);
        Render(SgrFor(0x1E) + "\r\n  A");
        const int rows = std::string(mode) == "VGA25" ? 2 : 1;
        EXPECT_EQ(Pixel(120, rows), 1);
        EXPECT_EQ(Pixel(122, rows), 14);
        EXPECT_EQ(Pixel(123, rows), 0);
        EXPECT_EQ(Pixel(119, rows), 0);
        EXPECT_EQ(Pixel(122, 0), 0);
        if (rows == 2) {
            EXPECT_EQ(Pixel(122, 3), 1);
        }
    }
}

TEST_F(Preview, EraseToEndOfRowDrawsSpaces) {
    StartPreview("VGA50");
    Render(SgrFor(0x1E) + "AB\x1b[1D\x1b[K");
    EXPECT_EQ(Pixel(120, 0), 14);
    for (int x = 121; x < 200; ++x) ASSERT_EQ(Pixel(x, 0), 1) << x;
    EXPECT_EQ(Pixel(200, 0), 0);
    EXPECT_EQ(Pixel(121, 1), 0);
}

TEST_F(Preview, BlendShade) {
    struct {
        uint8_t c, b, f, want;
    } cases[] = {{176, 0, 63, 21}, {177, 0, 63, 31}, {178, 0, 63, 42},
                 {176, 63, 0, 42}, {177, 42, 63, 52}, {178, 42, 63, 56}};
    for (auto k : cases) EXPECT_EQ(px::BlendShade(k.c, k.b, k.f), k.want) << int(k.c) << " " << int(k.b);
}

// 177 177 178 in 1Fh, then 176 in 9Eh: the first pair takes register 16 and
// keeps it, the next pairs 17 and 18; 9Eh blends bright blue (9) with yellow.
struct ShadeCase {
    const char* name;
    bool grey;
    int reg;
    Rgb colour;
    Rgb grey_;
};

void PrintTo(const ShadeCase& c, std::ostream* os) { *os << c.name; }

class ShadeBlends : public Preview, public ::testing::WithParamInterface<ShadeCase> {};

TEST_P(ShadeBlends, GoIntoTheirRegisters) {
    const ShadeCase& c = GetParam();
    StartPreview("VGA50", {c.grey ? "/G:ON" : "/G:OFF"});
    Render(SgrFor(0x1F) + "\xB1\xB1\xB2" + SgrFor(0x9E) + "\xB0");
    EXPECT_EQ(Pixel(120, 0), 16);
    EXPECT_EQ(Pixel(121, 0), 16);
    EXPECT_EQ(Pixel(122, 0), 17);
    EXPECT_EQ(Pixel(123, 0), 18);
    EXPECT_EQ(px::NextShadeRegister, 19);
    EXPECT_EQ(Entry(px::VgaPalette, c.reg), c.colour);
    EXPECT_EQ(Entry(px::ViewPalette, c.reg), c.colour);
    EXPECT_EQ(Entry(px::VgaGreyPalette, c.reg), c.grey_);
    EXPECT_EQ(Entry(px::ViewGreyPalette, c.reg), c.grey_);
    EXPECT_EQ(Dac(c.reg), c.grey ? c.grey_ : c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Preview, ShadeBlends,
    ::testing::Values(
        ShadeCase{"MediumShadeIn1F", false, 16, {31, 31, 52}, {34, 34, 34}},
        ShadeCase{"MediumShadeIn1FGreyOn", true, 16, {31, 31, 52}, {34, 34, 34}},
        ShadeCase{"DarkShadeIn1F", false, 17, {42, 42, 56}, {43, 43, 43}},
        ShadeCase{"LightShadeIn9EBlendsWithBrightBlue", false, 18, {35, 35, 49}, {36, 36, 36}}),
    [](const auto& info) { return std::string(info.param.name); });

// Attributes 0 to 79 with each of the three shades are 240 pairs and take
// registers 16 to 255; the 241st pair and later new ones show their plain
// foreground, while the pairs seen before keep their registers.
TEST_F(Preview, The241stPairShowsItsForeground) {
    StartPreview("VGA50");
    std::string art;
    for (int a = 0; a < 80; ++a) art += SgrFor(static_cast<uint8_t>(a)) + "\xB0\xB1\xB2";
    art += SgrFor(0x5A) + "\xB0" + SgrFor(0x5B) + "\xB2" + SgrFor(79) + "\xB2";
    Render(art);
    EXPECT_EQ(px::ShadeColour[0][0], 16);
    EXPECT_EQ(px::ShadeColour[79][2], 255);
    EXPECT_EQ(px::NextShadeRegister, 0);
    EXPECT_EQ(px::ShadeColour[0x5A][0], 0x0A);
    EXPECT_EQ(px::ShadeColour[0x5B][2], 0x0B);
    // Cells 240, 241, 242 are the first three of the fourth line.
    EXPECT_EQ(Pixel(120, 3), 0x0A);
    EXPECT_EQ(Pixel(121, 3), 0x0B);
    EXPECT_EQ(Pixel(122, 3), 255);
}

// The pixel-row steps of the band: every row filled with its own colour
// (y + 1), markers outside the band; one line step moves the band by the
// mode's rows per line, with colour 0 entering.
struct BandCase {
    const char* name;
    const char* mode;
    bool wide;
    bool up;
    int shift;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class BandSteps : public Preview, public ::testing::WithParamInterface<BandCase> {};

TEST_P(BandSteps, MoveOnlyTheBand) {
    const BandCase& c = GetParam();
    StartPreview(c.mode);
    px::WideFile = c.wide;
    uint8_t* screen = pc::GraphicsMemory();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) screen[y * 320 + x] = static_cast<uint8_t>(y + 1);
    }
    px::TopLine = 10;
    if (c.up) {
        px::BlankLineBelow(false);
    } else {
        px::BlankLineAbove();
    }
    EXPECT_EQ(px::TopLine, c.up ? 11 : 9);
    const int left = c.wide ? 80 : 120;
    const int right = c.wide ? 239 : 199;
    for (int y = 0; y < 200; ++y) {
        const int from = c.up ? y + c.shift : y - c.shift;
        const uint8_t moved = (from < 0 || from > 199) ? 0 : static_cast<uint8_t>(from + 1);
        for (int x : {left - 1, left, right, right + 1}) {
            const bool inBand = x >= left && x <= right;
            ASSERT_EQ(Pixel(x, y), inBand ? moved : y + 1) << "x " << x << ", y " << y;
        }
    }
    for (int i = 64000; i < 65536; ++i) ASSERT_EQ(screen[i], 0) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Preview, BandSteps,
    ::testing::Values(BandCase{"Vga25UpByTwo", "VGA25", false, true, 2},
                      BandCase{"Vga50UpByOne", "VGA50", false, true, 1},
                      BandCase{"Vga25DownByTwo", "VGA25", false, false, 2},
                      BandCase{"Vga50DownByOne", "VGA50", false, false, 1},
                      BandCase{"WideVga25UpByTwo", "VGA25", true, true, 2},
                      BandCase{"WideVga50DownByOne", "VGA50", true, false, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pxtest
