// Whole viewings of ordinary files in the preview modes: the picture band
// after the scroll-in, the paging keys and the render without scrollback;
// the colour toggles there.
#include <gtest/gtest.h>

#include <vector>

#include "px/core/state.h"
#include "px/render/render_buffer.h"
#include "px/view/scrollback.h"
#include "tests/px/preview_fixture.h"

namespace pxtest {
namespace {

uint8_t LineColour(int line) { return static_cast<uint8_t>(1 + line % 15); }

// Line n: one full block in its own colour (1 + n mod 15, on black).
std::string ColouredBlocks(int count) {
    std::string art;
    for (int n = 1; n <= count; ++n) {
        art += SgrFor(LineColour(n)) + "\xDB";
        if (n < count) art += "\r\n";
    }
    return art;
}

struct BandCase {
    const char* name;
    const char* mode;
    bool scrollback;
    int lines;
    std::deque<uint16_t> keys;
    // The line on the top text row; below 1 for a centred picture.
    int firstLine;
};

void PrintTo(const BandCase& c, std::ostream* os) { *os << c.name; }

class PreviewBand : public PreviewFixture, public ::testing::WithParamInterface<BandCase> {};

TEST_P(PreviewBand, ShowsTheseLines) {
    const BandCase& c = GetParam();
    Start({std::string("/M:") + c.mode, c.scrollback ? "/B:ON" : "/B:OFF"});
    WriteArt(ColouredBlocks(c.lines));
    View("ART.ANS", c.keys);
    // Without scrollback TopLine ends as the renderer leaves it.
    if (c.scrollback) {
        EXPECT_EQ(px::TopLine, static_cast<uint16_t>(c.firstLine));
    }
    const int rows = std::string(c.mode) == "VGA25" ? 2 : 1;
    for (int y = 0; y < 200; ++y) {
        const int line = c.firstLine + y / rows;
        const uint8_t want = (line >= 1 && line <= c.lines) ? LineColour(line) : 0;
        ASSERT_EQ(Pixel(120, y), want) << "pixel row " << y;
        ASSERT_EQ(Pixel(121, y), 0) << "pixel row " << y;
        ASSERT_EQ(Pixel(119, y), 0) << "pixel row " << y;
    }
}

using pc::key::Down;
using pc::key::Home;
using pc::key::PageUp;
using pc::key::Up;

INSTANTIATE_TEST_SUITE_P(
    Preview, PreviewBand,
    ::testing::Values(
        BandCase{"Vga25ScrollInEndsOnTheLastPage", "VGA25", true, 150, {}, 51},
        BandCase{"Vga25HomeGoesToTheTop", "VGA25", true, 150, {Home}, 1},
        BandCase{"Vga25DownAfterHome", "VGA25", true, 150, {Home, Down}, 2},
        BandCase{"Vga25UpAfterTwoDowns", "VGA25", true, 150, {Home, Down, Down, Up}, 2},
        BandCase{"Vga50PageUp", "VGA50", true, 450, {PageUp}, 52},
        BandCase{"Vga25ShortPictureCentred", "VGA25", true, 10, {}, -44},
        BandCase{"Vga50WithoutScrollbackKeepsTheLastLines", "VGA50", false, 300, {}, 101},
        BandCase{"Vga25WithoutScrollbackKeepsTheLastLines", "VGA25", false, 150, {}, 51}),
    [](const auto& info) { return std::string(info.param.name); });

// What a preview viewing leaves: the graphics screen and the DAC.
struct Shown {
    std::vector<uint8_t> pixels;
    std::vector<uint8_t> dac;
};

class PreviewToggles : public PreviewFixture {
protected:
    // A VGA25 viewing of blue-on-black text over medium shades in 1Fh.
    Shown ViewWith(std::deque<uint16_t> keys, const char* scrollback = "/B:ON") {
        Start({"/M:VGA25", scrollback});
        WriteArt("\x1b[1;37;44m\xB1\xB1\xB1\x1b[0;34mText\r\n\x1b[5;31m\xB0\xB0");
        View("ART.ANS", std::move(keys));
        Shown shown;
        shown.pixels.assign(pc::GraphicsMemory(), pc::GraphicsMemory() + 64000);
        shown.dac.resize(768);
        pc::VideoGetDacBlock(0, 256, shown.dac.data());
        return shown;
    }
};

TEST_F(PreviewToggles, GreyTwiceGivesTheSameDac) {
    for (const char* scrollback : {"/B:ON", "/B:OFF"}) {
        SCOPED_TRACE(scrollback);
        const Shown colour = ViewWith({}, scrollback);
        const Shown grey = ViewWith({'g'}, scrollback);
        EXPECT_EQ(Dac(16), (Rgb{34, 34, 34}));
        EXPECT_EQ(Dac(1), (Rgb{5, 5, 5}));
        EXPECT_NE(grey.dac, colour.dac);
        EXPECT_EQ(grey.pixels, colour.pixels);
        const Shown back = ViewWith({'g', 'G'}, scrollback);
        EXPECT_EQ(Dac(16), (Rgb{31, 31, 52}));
        EXPECT_EQ(back.dac, colour.dac);
    }
}

TEST_F(PreviewToggles, IceAndAsciiDoNothing) {
    const Shown plain = ViewWith({});
    const bool ice = px::Settings.IceOn;
    const bool ascii = px::Settings.AsciiOn;
    const Shown toggled = ViewWith({'i', 'a', 'I', 'A', 'i'});
    EXPECT_EQ(px::Settings.IceOn, ice);
    EXPECT_EQ(px::Settings.AsciiOn, ascii);
    EXPECT_EQ(toggled.pixels, plain.pixels);
    EXPECT_EQ(toggled.dac, plain.dac);
}

}  // namespace
}  // namespace pxtest
