// The picture RenderFrame makes of a small known screen in each mode.
#include <algorithm>
#include <array>
#include <memory>

#include "platform/video.h"
#include "tests/platform/core_machine.h"

namespace {

using core_test::CoreMachine;

using Rgb = std::array<uint8_t, 3>;

class CoreDisplay : public CoreMachine {
protected:
    Rgb Pixel(int x, int y) const {
        const uint8_t* p = &frame->rgb[(static_cast<std::size_t>(y) * frame->width + x) * 3];
        return {p[0], p[1], p[2]};
    }
    void Render(bool blinkPhaseOn = true, bool cursorPhaseOn = false) {
        pc::RenderFrame(*frame, blinkPhaseOn, cursorPhaseOn);
    }
    void PutCell(int row, int column, uint8_t character, uint8_t attribute) {
        pc::TextMemory()[row * 160 + column * 2] = character;
        pc::TextMemory()[row * 160 + column * 2 + 1] = attribute;
    }

    std::unique_ptr<pc::Frame> frame = std::make_unique<pc::Frame>();
};

constexpr Rgb kBlack = {0, 0, 0};
constexpr Rgb kBlue = {0, 0, 170};
constexpr Rgb kBrown = {170, 85, 0};
constexpr Rgb kLightGrey = {170, 170, 170};
constexpr Rgb kDarkGrey = {85, 85, 85};
constexpr Rgb kYellow = {255, 255, 85};
constexpr Rgb kWhite = {255, 255, 255};

TEST_F(CoreDisplay, TextCellsUseTheAttributeMapAndTheFont) {
    // Row 0: a full block in yellow on blue, a space in brown on light grey.
    PutCell(0, 0, 219, 0x1E);
    PutCell(0, 1, ' ', 0x76);
    // Row 1: a lower half block, white on black.
    PutCell(1, 0, 220, 0x0F);
    Render();
    EXPECT_EQ(frame->width, 640);
    EXPECT_EQ(frame->height, 400);
    EXPECT_EQ(Pixel(0, 0), kYellow);
    EXPECT_EQ(Pixel(7, 15), kYellow);
    EXPECT_EQ(Pixel(8, 0), kLightGrey);
    EXPECT_EQ(Pixel(15, 15), kLightGrey);
    EXPECT_EQ(Pixel(16, 0), kBlack);
    // The lower half block in the 8x16 font starts at scan line 7.
    EXPECT_EQ(Pixel(3, 16 + 6), kBlack);
    EXPECT_EQ(Pixel(3, 16 + 7), kWhite);
    EXPECT_EQ(Pixel(3, 31), kWhite);
}

TEST_F(CoreDisplay, ColourSixIsBrownThroughRegister20) {
    PutCell(0, 0, 219, 0x06);
    Render();
    EXPECT_EQ(Pixel(0, 0), kBrown);
}

TEST_F(CoreDisplay, DacChangesShowAtOnceAndAreWidenedToEightBits) {
    PutCell(0, 0, 219, 0x01);
    pc::VideoSetDacRegister(1, 63, 32, 1);
    Render();
    EXPECT_EQ(Pixel(0, 0), (Rgb{255, 130, 4}));
}

TEST_F(CoreDisplay, Bit7BlinksTheCharacterOrBrightensTheBackground) {
    // Blinking yellow on blue.
    PutCell(0, 0, 219, 0x9E);
    Render(true);
    EXPECT_EQ(Pixel(0, 0), kYellow);
    Render(false);
    EXPECT_EQ(Pixel(0, 0), kBlue);
    pc::VideoSetBlink(false);
    // With blinking off: a bright black background.
    PutCell(0, 0, ' ', 0x8E);
    Render(false);
    EXPECT_EQ(Pixel(0, 0), kDarkGrey);
}

TEST_F(CoreDisplay, FiftyRowsUseTheEightLineFont) {
    pc::VideoLoadRomFont8x8();
    PutCell(49, 79, 220, 0x0F);
    Render();
    EXPECT_EQ(frame->height, 400);
    EXPECT_EQ(Pixel(632, 49 * 8 + 3), kBlack);
    EXPECT_EQ(Pixel(632, 49 * 8 + 4), kWhite);
}

// AX=1110h: a user font of the mode's cell height replaces the glyphs it
// names; another height is refused; a mode set or a ROM font load brings the
// ROM's glyphs back.
TEST_F(CoreDisplay, UserFontShowsUntilTheRomFontComesBack) {
    std::array<uint8_t, 2 * 16> glyphs{};
    glyphs[16] = 0xFF;  // 'B': its top scan line only
    PutCell(0, 0, 'A', 0x0F);
    PutCell(0, 1, 'B', 0x0F);
    PutCell(0, 2, 219, 0x0F);
    ASSERT_TRUE(pc::VideoLoadUserFont(glyphs.data(), 2, 'A', 16));
    Render();
    for (int y : {0, 5, 15}) EXPECT_EQ(Pixel(3, y), kBlack) << y;  // 'A' blank
    EXPECT_EQ(Pixel(9, 0), kWhite);
    EXPECT_EQ(Pixel(9, 1), kBlack);
    EXPECT_EQ(Pixel(17, 8), kWhite);  // the full block is the ROM's still

    std::array<uint8_t, 8> eightLines{};
    EXPECT_FALSE(pc::VideoLoadUserFont(eightLines.data(), 1, 219, 8));
    pc::VideoLoadRomFont8x16();
    Render();
    EXPECT_EQ(Pixel(9, 8), kWhite);  // 'B' of the ROM font again
    EXPECT_EQ(Pixel(9, 0), kBlack);

    pc::VideoLoadRomFont8x8();
    ASSERT_TRUE(pc::VideoLoadUserFont(eightLines.data(), 1, 219, 8));
    Render();
    EXPECT_EQ(Pixel(17, 3), kBlack);
    pc::VideoSetMode(0x03);
    PutCell(0, 2, 219, 0x0F);
    Render();
    EXPECT_EQ(Pixel(17, 3), kWhite);
}

TEST_F(CoreDisplay, CursorIsDrawnOnlyWhenVisibleAndInItsPhase) {
    PutCell(2, 3, ' ', 0x07);
    pc::VideoSetCursorPos(2, 3);
    const int x = 3 * 8;
    const int bottom = 2 * 16 + 15;
    Render(true, false);
    EXPECT_EQ(Pixel(x, bottom), kBlack);
    Render(true, true);
    EXPECT_EQ(Pixel(x, bottom), kLightGrey);
    EXPECT_EQ(Pixel(x, 2 * 16), kBlack);
    pc::VideoSetCursorShape(0x2607);
    Render(true, true);
    EXPECT_EQ(Pixel(x, bottom), kBlack);
}

// The VGA's 9-dot cells: the line-drawing characters C0h-DFh repeat their
// eighth column into the ninth; letters and the shades leave it blank even
// where their eighth column is lit (M and the dark shade B2h).
TEST_F(CoreDisplay, NineDotCellsRepeatTheEighthColumnOnlyForLineDrawing) {
    const uint8_t characters[] = {0xC4, 'M', 0xB2, 0xDB};
    for (int column = 0; column < 4; ++column) PutCell(0, column, characters[column], 0x1F);
    PutCell(1, 0, ' ', 0x1F);
    pc::VideoSetCursorPos(1, 0);
    pc::RenderFrame(*frame, true, true, pc::CellWidth::NineDots);
    ASSERT_EQ(frame->width, 720);
    ASSERT_EQ(frame->height, 400);
    const uint8_t* font = pc::VideoFont16();
    bool lineSeen = false;
    bool letterSeen = false;
    for (int y = 0; y < 16; ++y) {
        SCOPED_TRACE(y);
        const bool lineLit = font[0xC4 * 16 + y] & 1;
        lineSeen |= lineLit;
        EXPECT_EQ(Pixel(8, y), lineLit ? kWhite : kBlue);
        const bool letterLit = font['M' * 16 + y] & 1;
        letterSeen |= letterLit;
        EXPECT_EQ(Pixel(9 + 7, y), letterLit ? kWhite : kBlue);
        EXPECT_EQ(Pixel(9 + 8, y), kBlue);
        EXPECT_EQ(Pixel(18 + 8, y), kBlue);
        EXPECT_EQ(Pixel(27 + 8, y), kWhite);
    }
    EXPECT_TRUE(lineSeen && letterSeen) << "the glyphs chosen show nothing in their eighth column";
    // The cursor covers the whole cell, the ninth column too.
    EXPECT_EQ(Pixel(8, 16 + 15), kWhite);
    EXPECT_EQ(Pixel(9, 16 + 15), kBlack);

    // The same screen in 8-dot cells: M starts at x = 8.
    pc::RenderFrame(*frame, true, true, pc::CellWidth::EightDots);
    EXPECT_EQ(frame->width, 640);
    EXPECT_EQ(Pixel(8, 4), kWhite);
    pc::VideoLoadRomFont8x8();
    pc::RenderFrame(*frame, true, false, pc::CellWidth::NineDots);
    EXPECT_EQ(frame->width, 720);
}

TEST_F(CoreDisplay, Mode13hShowsBytesThroughTheDac) {
    pc::VideoSetMode(0x13);
    pc::GraphicsMemory()[199 * 320 + 319] = 40;
    pc::GraphicsMemory()[5] = 15;
    Render();
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 200);
    EXPECT_EQ(Pixel(319, 199), (Rgb{255, 0, 0}));
    EXPECT_EQ(Pixel(5, 0), kWhite);
    EXPECT_EQ(Pixel(4, 0), kBlack);
}

TEST_F(CoreDisplay, Mode0DhBuildsPixelsFromThePlanesLeftmostBitFirst) {
    pc::VideoSetMode(0x0D);
    // Byte 41 covers pixels 8-15 of row 1: plane 0 sets pixels 8 and 15,
    // planes 1 and 2 pixel 9, plane 3 pixel 15. So pixel 8 is colour 1,
    // pixel 9 colour 6, pixel 15 colour 9.
    const uint8_t plane0 = 0x81;
    const uint8_t planes12 = 0x40;
    const uint8_t plane3 = 0x01;
    pc::OutPort(0x3C4, 2);
    pc::OutPort(0x3C5, 0x01);
    pc::WritePlanes(41, &plane0, 1);
    pc::OutPort(0x3C5, 0x06);
    pc::WritePlanes(41, &planes12, 1);
    pc::OutPort(0x3C5, 0x08);
    pc::WritePlanes(41, &plane3, 1);
    Render();
    EXPECT_EQ(frame->width, 320);
    EXPECT_EQ(frame->height, 200);
    EXPECT_EQ(Pixel(8, 1), kBlue);
    EXPECT_EQ(Pixel(9, 1), kBrown);
    // Colour 9 goes to DAC 17, the grey 5.
    EXPECT_EQ(Pixel(15, 1), (Rgb{20, 20, 20}));
    EXPECT_EQ(Pixel(10, 1), kBlack);
    EXPECT_EQ(Pixel(8, 0), kBlack);
}

TEST_F(CoreDisplay, Mode0DhShowsColours8To15ThroughDac16To23KeptOnPurpose) {
    // A 16-colour image that loads only DAC 0-15 shows its bright colours
    // as the default greys of 16-23, as the adapter does.
    pc::VideoSetMode(0x0D);
    std::array<uint8_t, 48> white{};
    white.fill(63);
    pc::VideoSetDacBlock(0, 16, white.data());
    const uint8_t all = 0xFF;
    pc::WritePlanes(0, &all, 1);
    Render();
    // DAC 23, the grey 24.
    EXPECT_EQ(Pixel(0, 0), (Rgb{97, 97, 97}));
}

}  // namespace

namespace {

// A frame rendered again in place, after each kind of change, is the
// picture a fresh frame gets: a character, an attribute, the DAC, the
// cursor moving and blinking, the blink phase, the font's rows.
TEST_F(CoreDisplay, RenderingAgainInPlaceMatchesAFreshRendering) {
    auto fresh = std::make_unique<pc::Frame>();
    for (int cell = 0; cell < 80 * 25; ++cell) PutCell(cell / 80, cell % 80, 'A' + cell % 26, cell % 256);
    pc::VideoSetCursorPos(3, 4);
    struct Step {
        const char* name;
        void (*change)();
        bool blinkPhaseOn;
        bool cursorPhaseOn;
    };
    const Step steps[] = {
        {"first", [] {}, true, true},
        {"a character", [] { pc::TextMemory()[10 * 160 + 20] = 'Z'; }, true, true},
        {"an attribute", [] { pc::TextMemory()[79 * 2 + 1] = 0x4F; }, true, true},
        {"the DAC", [] { pc::VideoSetDacRegister(1, 63, 0, 0); }, true, true},
        {"the cursor moves", [] { pc::VideoSetCursorPos(24, 79); }, true, true},
        {"the cursor blinks off", [] {}, true, false},
        {"the blink phase", [] {}, false, false},
        {"blinking off", [] { pc::VideoSetBlink(false); }, false, false},
        {"fifty rows", [] { pc::VideoLoadRomFont8x8(); }, false, true},
    };
    for (const Step& step : steps) {
        step.change();
        for (const pc::CellWidth cells : {pc::CellWidth::NineDots, pc::CellWidth::EightDots}) {
            pc::RenderFrame(*frame, step.blinkPhaseOn, step.cursorPhaseOn, cells);
            *fresh = pc::Frame{};
            pc::RenderFrame(*fresh, step.blinkPhaseOn, step.cursorPhaseOn, cells);
            EXPECT_EQ(frame->width, fresh->width) << step.name;
            const auto used = static_cast<std::ptrdiff_t>(fresh->width) * fresh->height * 3;
            EXPECT_TRUE(std::equal(frame->rgb.begin(), frame->rgb.begin() + used, fresh->rgb.begin()))
                << step.name << " " << static_cast<int>(cells);
        }
    }
}

}  // namespace
