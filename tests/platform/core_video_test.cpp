// Mode sets, text rows, cursor, scroll and the planes of mode 0Dh.
#include <cstring>
#include <string>

#include "platform/video.h"
#include "tests/platform/core_machine.h"

namespace {

using core_test::CoreMachine;

// Drives the video calls of the emulated PC and checks them by reading back text memory, graphics
// memory, the planes and the state getters. Text cells take two bytes, the character and then its
// attribute, so row r, column c starts at byte r * 160 + c * 2; PutText and RowText share that
// layout. Tests that need a known state set a mode or load a font first, because a mode set resets
// rows, cursor, blink and map mask together. The last test compares the trace lines those calls
// leave.
class CoreVideo : public CoreMachine {};

// Writes a text into row `row` from column 0, attribute 1Fh.
void PutText(int row, const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Row 2, column 1 gives byte 322 for the character and 323 for the attribute. A text of
        // more than 80 characters would run on into the next row.
        pc::TextMemory()[row * 160 + i * 2] = static_cast<uint8_t>(text[i]);
        pc::TextMemory()[row * 160 + i * 2 + 1] = 0x1F;
    }
}

std::string RowText(int row, int columns) {
    std::string s;
    // Only the character bytes are read, so a blanked cell comes back as a space whatever its
    // attribute.
    for (int c = 0; c < columns; ++c) s += static_cast<char>(pc::TextMemory()[row * 160 + c * 2]);
    return s;
}

TEST_F(CoreVideo, ModeSetClearsItsMemoryAndRestoresCursorBlinkAndRows) {
    // Rows, blink, cursor position, shape and memory are all moved off their defaults first, so
    // the checks below can pass only if the mode set restores each one.
    pc::VideoLoadRomFont8x8();
    pc::VideoSetBlink(false);
    pc::VideoSetCursorPos(10, 20);
    pc::VideoSetCursorShape(0x2000);
    std::memset(pc::TextMemory(), 0x41, pc::kTextMemoryBytes);

    pc::VideoSetMode(0x03);

    EXPECT_EQ(pc::VideoMode(), 0x03);
    EXPECT_EQ(pc::VideoTextRows(), 25);
    EXPECT_TRUE(pc::VideoBlinkEnabled());
    EXPECT_EQ(pc::VideoCursorRow(), 0);
    EXPECT_EQ(pc::VideoCursorColumn(), 0);
    EXPECT_EQ(pc::VideoCursorShape(), 0x0607);
    EXPECT_TRUE(pc::VideoCursorVisible());
    // The loop covers all of kTextMemoryBytes rather than the 4000 bytes that 25 rows take up.
    for (std::size_t i = 0; i < pc::kTextMemoryBytes; i += 2) {
        ASSERT_EQ(pc::TextMemory()[i], ' ') << "byte " << i;
        ASSERT_EQ(pc::TextMemory()[i + 1], 0x07) << "byte " << i + 1;
    }
}

TEST_F(CoreVideo, GraphicsModeSetClearsTheBufferIncludingTheRowAfterTheScreen) {
    std::memset(pc::GraphicsMemory(), 0x55, pc::kGraphicsMemoryBytes);
    pc::VideoSetMode(0x13);
    EXPECT_EQ(pc::VideoMode(), 0x13);
    // The screen is 320 * 200 = 64000 bytes; the extra 320 are the row just below it.
    for (std::size_t i = 0; i < 64000 + 320; ++i) ASSERT_EQ(pc::GraphicsMemory()[i], 0) << i;
}

TEST_F(CoreVideo, FontLoadsSwitchBetween25And50Rows) {
    pc::VideoSetMode(0x03);
    pc::VideoLoadRomFont8x8();
    EXPECT_EQ(pc::VideoTextRows(), 50);
    pc::VideoLoadRomFont8x16();
    EXPECT_EQ(pc::VideoTextRows(), 25);
    // Back to 50 rows, so that the mode set has something to undo.
    pc::VideoLoadRomFont8x8();
    pc::VideoSetMode(0x03);
    EXPECT_EQ(pc::VideoTextRows(), 25);
}

TEST_F(CoreVideo, CursorShapeBit5OfStartLineHidesTheCursor) {
    pc::VideoSetCursorShape(0x2607);
    EXPECT_FALSE(pc::VideoCursorVisible());
    EXPECT_EQ(pc::VideoCursorShape(), 0x2607);
    pc::VideoSetCursorShape(0x0007);
    EXPECT_TRUE(pc::VideoCursorVisible());
}

TEST_F(CoreVideo, ScrollUpMovesTheWindowAndBlanksTheBottomInTheFillAttribute) {
    PutText(0, "AAAA");
    PutText(1, "BBBB");
    PutText(2, "CCCC");
    // Window rows 0-2, columns 1-2, one line.
    pc::VideoScrollUp(1, 0x4E, 0, 1, 2, 2);
    // Columns 1-2 take the BB of row 1, while columns 0 and 3 lie outside the window and keep
    // their A.
    EXPECT_EQ(RowText(0, 4), "ABBA");
    EXPECT_EQ(RowText(1, 4), "BCCB");
    EXPECT_EQ(RowText(2, 4), "C  C");
    // The blanked cell has the fill attribute 4Eh; column 0 of the same row still has the 1Fh of
    // PutText.
    EXPECT_EQ(pc::TextMemory()[2 * 160 + 1 * 2 + 1], 0x4E);
    EXPECT_EQ(pc::TextMemory()[2 * 160 + 0 * 2 + 1], 0x1F);
}

TEST_F(CoreVideo, ScrollUpByZeroLinesClearsTheWholeWindow) {
    PutText(0, "AAAA");
    PutText(1, "BBBB");
    pc::VideoScrollUp(0, 0x07, 0, 0, 24, 79);
    EXPECT_EQ(RowText(0, 4), "    ");
    EXPECT_EQ(RowText(1, 4), "    ");
}

TEST_F(CoreVideo, ScrollUpOfTheWholeScreenIn50RowsReachesRow49) {
    pc::VideoLoadRomFont8x8();
    // Row 49 starts at byte 7840, well past the 4000 bytes of a 25-row screen.
    PutText(49, "LAST");
    pc::VideoScrollUp(1, 0x07, 0, 0, 49, 79);
    EXPECT_EQ(RowText(48, 4), "LAST");
    EXPECT_EQ(RowText(49, 4), "    ");
}

TEST_F(CoreVideo, PlaneWritesGoOnlyToThePlanesOfTheMapMask) {
    pc::VideoSetMode(0x0D);
    // Index 2 at port 3C4h selects the map mask, which is then written through 3C5h. The value 05h
    // is binary 0101: planes 0 and 2.
    pc::OutPort(0x3C4, 2);
    pc::OutPort(0x3C5, 0x05);
    const uint8_t bytes[2] = {0xF0, 0x0F};
    pc::WritePlanes(100, bytes, 2);
    EXPECT_EQ(pc::Plane(0)[100], 0xF0);
    EXPECT_EQ(pc::Plane(2)[101], 0x0F);
    EXPECT_EQ(pc::Plane(1)[100], 0);
    EXPECT_EQ(pc::Plane(3)[101], 0);
    EXPECT_EQ(pc::InPort(0x3C5), 0x05);
}

TEST_F(CoreVideo, PlaneWritesPastTheEndOfTheWindowAreDropped) {
    pc::VideoSetMode(0x0D);
    const uint8_t bytes[4] = {1, 2, 3, 4};
    // Bytes 1 and 2 land at 65534 and 65535, the last two of the 64 KB window; 3 and 4 would fall
    // beyond it.
    pc::WritePlanes(65534, bytes, 4);
    EXPECT_EQ(pc::Plane(0)[65535], 2);
}

TEST_F(CoreVideo, ModeSetResetsTheMapMaskToAllPlanes) {
    pc::VideoSetMode(0x0D);
    pc::OutPort(0x3C4, 2);
    // The mask is narrowed to plane 0, so the second mode set has to widen it again for the byte
    // to reach all four planes.
    pc::OutPort(0x3C5, 0x01);
    pc::VideoSetMode(0x0D);
    const uint8_t byte = 0x81;
    pc::WritePlanes(0, &byte, 1);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(pc::Plane(p)[0], 0x81) << "plane " << p;
}

TEST_F(CoreVideo, AttributeMapOfEachMode) {
    struct Case {
        uint8_t mode;
        int colour;
        uint8_t dacRegister;
    };
    // Mode 03h sends colours 8-15 to registers 56-63, mode 0Dh to 16-23. Colour 7 stays at 7 in
    // both, and colour 6 of mode 03h goes to 20.
    const Case cases[] = {
        {0x03, 6, 20}, {0x03, 7, 7}, {0x03, 8, 56}, {0x03, 15, 63},
        {0x0D, 7, 7},  {0x0D, 8, 16}, {0x0D, 15, 23},
    };
    for (const Case& c : cases) {
        pc::VideoSetMode(c.mode);
        EXPECT_EQ(pc::AttributePaletteRegister(c.colour), c.dacRegister)
            << "mode " << int(c.mode) << " colour " << c.colour;
    }
}

TEST_F(CoreVideo, TeletypeWritesAtTheCursorAndScrollsAtTheBottom) {
    // X fills column 78 and Y column 79. Going past the last column of the last row scrolls the
    // screen, so both letters end up in row 23 and the cursor at the start of row 24.
    pc::VideoSetCursorPos(24, 78);
    pc::VideoTeletype('X');
    pc::VideoTeletype('Y');
    EXPECT_EQ(pc::VideoCursorRow(), 24);
    EXPECT_EQ(pc::VideoCursorColumn(), 0);
    EXPECT_EQ(pc::TextMemory()[23 * 160 + 78 * 2], 'X');
    EXPECT_EQ(pc::TextMemory()[23 * 160 + 79 * 2], 'Y');
    pc::VideoTeletype('\r');
    pc::VideoTeletype('Z');
    // Z moved the cursor to column 1; the backspace moves it back to 0 and leaves the Z in place.
    pc::VideoTeletype('\b');
    EXPECT_EQ(pc::VideoCursorColumn(), 0);
    EXPECT_EQ(pc::TextMemory()[24 * 160], 'Z');
}

TEST_F(CoreVideo, TraceLinesOfModesFontsBlinkAndScanLines) {
    pc::VideoSelect400Lines();
    pc::VideoSetMode(0x03);
    pc::VideoLoadRomFont8x8();
    pc::VideoLoadRomFont8x16();
    pc::VideoSetBlink(false);
    pc::VideoSetBlink(true);
    pc::VideoSetMode(0x0D);
    pc::VideoSetMode(0x13);
    const std::vector<std::string> expected = {
        "0 400 lines", "0 mode 03h", "0 font 8x8", "0 font 8x16", "0 blink off",
        "0 blink on",  "0 mode 0Dh", "0 mode 13h",
    };
    // The whole list is compared, so an extra line or another order fails as well. A mode set
    // leaves one line only, although it also resets font rows and blink.
    EXPECT_EQ(trace, expected);
}

}  // namespace
