// The platform's display as terminal cells: text colours through the
// palette registers and the DAC, blinking, clipping, graphics in half
// blocks, and cells as mouse positions.
#include <gtest/gtest.h>

#include "host/terminal/screen_capture.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace {

using host::Capture;
using host::Rgb;

// Colours come out with eight bits a component, while the DAC registers take 0 to 63: 63 becomes
// 255, and the default palette's 42 becomes 42 * 255 / 63 = 170.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBlue{0, 0, 170};
constexpr Rgb kGrey{170, 170, 170};
constexpr Rgb kWhite{255, 255, 255};

class FrontendScreenCapture : public ::testing::Test {
protected:
    // The display is global state. Without a reset, the changed DAC registers, the blink setting
    // or mode 0x13 of one test would reach the next.
    void SetUp() override { pc::ResetMachine(pc::MachineConfig{}); }

    // Text memory holds two bytes a cell, character first, so a row of 80 takes 160 bytes; cell
    // (24, 79) starts at 24 * 160 + 158 = 3998. Row and column count from 0 and are not checked.
    static void Put(int row, int column, uint8_t character, uint8_t attribute) {
        pc::TextMemory()[row * 160 + column * 2] = character;
        pc::TextMemory()[row * 160 + column * 2 + 1] = attribute;
    }
    // The row stride is the capture's own width, which a small terminal makes less than 80. The
    // reference points into the capture, which must outlive it.
    static const host::ScreenCell& At(const Capture& capture, int row, int column) {
        return capture.grid.cells[static_cast<std::size_t>(row) * capture.grid.columns + column];
    }
};

TEST_F(FrontendScreenCapture, TextCellsTakeTheirColoursFromTheDac) {
    // Row 1: a full block white on blue, then "A" in colour 6, whose DAC
    // register (20) is changed to pure green.
    Put(0, 0, 0xDB, 0x1F);
    Put(0, 1, 'A', 0x06);
    // The write goes to register 20, not 6, so reading the DAC directly by attribute would miss
    // the green.
    pc::VideoSetDacRegister(20, 0, 63, 0);
    const Capture capture = host::CaptureScreen(80, 25, true);
    ASSERT_TRUE(capture.text);
    EXPECT_EQ(capture.grid.columns, 80);
    EXPECT_EQ(capture.grid.rows, 25);
    EXPECT_EQ(At(capture, 0, 0), (host::ScreenCell{U'█', kWhite, kBlue}));
    EXPECT_EQ(At(capture, 0, 1), (host::ScreenCell{U'A', Rgb{0, 255, 0}, kBlack}));
    // This cell was never written: a reset leaves spaces in grey on black. Being the last one, it
    // also shows that the grid reaches the far corner.
    EXPECT_EQ(At(capture, 24, 79), (host::ScreenCell{U' ', kGrey, kBlack}));
}

TEST_F(FrontendScreenCapture, BitSevenBlinksOrBrightensTheBackground) {
    // 0x9E is bit 7, background 1 and foreground 14. While bit 7 means blinking, it is no part of
    // the colour: the dark phase blanks the glyph but the background stays blue.
    Put(0, 0, 'B', 0x9E);
    const Capture on = host::CaptureScreen(80, 25, true);
    const Capture off = host::CaptureScreen(80, 25, false);
    EXPECT_EQ(At(on, 0, 0).glyph, U'B');
    EXPECT_EQ(At(off, 0, 0).glyph, U' ');
    EXPECT_EQ(At(off, 0, 0).background, kBlue);

    pc::VideoSetBlink(false);
    // With blinking off, bit 7 joins the background, giving colour 9, and the dark phase no longer
    // hides anything.
    const Capture bright = host::CaptureScreen(80, 25, false);
    EXPECT_EQ(At(bright, 0, 0).glyph, U'B');
    EXPECT_EQ(At(bright, 0, 0).background, (Rgb{85, 85, 255}));
}

TEST_F(FrontendScreenCapture, ASmallTerminalShowsTheTopLeftAndTheCursorOnlyWithin) {
    pc::VideoSetCursorPos(3, 10);
    const Capture wide = host::CaptureScreen(120, 40, true);
    EXPECT_EQ(wide.grid.columns, 80);
    EXPECT_EQ(wide.grid.rows, 25);
    EXPECT_TRUE(wide.cursorVisible);
    EXPECT_EQ(wide.cursorRow, 3);
    EXPECT_EQ(wide.cursorColumn, 10);

    // The grid has rows 0 to 2 and columns 0 to 9, so a cursor at (3, 10) lies just outside it
    // both ways.
    const Capture small = host::CaptureScreen(10, 3, true);
    EXPECT_EQ(small.grid.columns, 10);
    EXPECT_EQ(small.grid.rows, 3);
    EXPECT_EQ(small.grid.cells.size(), 30u);
    EXPECT_FALSE(small.cursorVisible);
    // The display size stays whole when the grid is cut, because mouse positions are worked out
    // from it.
    EXPECT_EQ(small.displayRows, 25);
}

TEST_F(FrontendScreenCapture, GraphicsBecomeHalfBlocksOfAveragedPixels) {
    pc::VideoSetMode(0x13);
    pc::VideoSetDacRegister(1, 63, 0, 0);
    // In an 80 x 25 grid a cell covers 4 x 8 pixels: the top half rows 0-3.
    // The top half of cell (0, 0) is red, half of its bottom half too.
    uint8_t* pixels = pc::GraphicsMemory();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) pixels[y * 320 + x] = 1;
    }
    for (int y = 4; y < 8; ++y) {
        for (int x = 0; x < 2; ++x) pixels[y * 320 + x] = 1;
    }
    const Capture capture = host::CaptureScreen(80, 25, true);
    EXPECT_FALSE(capture.text);
    EXPECT_FALSE(capture.cursorVisible);
    ASSERT_EQ(capture.grid.rows, 25);
    // The glyph's foreground is the upper half and its background the lower. Below, 8 of 16 pixels
    // are red: 255 * 8 / 16 = 127.5, cut to 127.
    EXPECT_EQ(At(capture, 0, 0), (host::ScreenCell{U'▀', Rgb{255, 0, 0}, Rgb{127, 0, 0}}));
    EXPECT_EQ(At(capture, 0, 1), (host::ScreenCell{U'▀', kBlack, kBlack}));
    // A tall terminal gets at most 50 rows.
    EXPECT_EQ(host::CaptureScreen(200, 90, true).grid.rows, 50);
}

TEST_F(FrontendScreenCapture, CellsBecomeMousePositionsOfTheWholeDisplay) {
    struct Case {
        int columns;
        int rows;
        int column;
        int row;
        uint16_t x;
        uint16_t y;
    };
    // Terminal cells count from 1 and the mouse area is 640 x 200. Column 10, row 18 of 80 x 25
    // gives 9 * 640 / 80 = 72 and 17 * 200 / 25 = 136. Column 200 and row 0 are first brought to
    // the nearest cell, 80 and 1.
    const Case cases[] = {
        {80, 25, 1, 1, 0, 0},   {80, 25, 80, 25, 632, 192}, {80, 25, 10, 18, 72, 136},
        {80, 50, 1, 50, 0, 196}, {40, 20, 40, 20, 624, 190}, {80, 25, 200, 0, 632, 0},
    };
    for (const Case& c : cases) {
        // The grid stays empty here: the conversion needs only the display's size.
        Capture capture;
        capture.displayColumns = c.columns;
        capture.displayRows = c.rows;
        uint16_t x = 0;
        uint16_t y = 0;
        host::CellToMousePosition(capture, c.column, c.row, x, y);
        EXPECT_EQ(x, c.x) << c.column << "," << c.row << " of " << c.columns << "x" << c.rows;
        EXPECT_EQ(y, c.y) << c.column << "," << c.row << " of " << c.columns << "x" << c.rows;
    }
}

}  // namespace
