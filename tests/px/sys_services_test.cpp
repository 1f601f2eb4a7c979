// The console and memory services that the renderer and the viewer lean on.
#include "px/sys/services.h"

#include <array>

#include "platform/dos.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "px/render/render_buffer.h"
#include "tests/px/shell_machine.h"

namespace {

using px_test::PxMachine;
namespace fs = std::filesystem;

// Calls the byte, screen, keyboard, mouse and memory helpers and checks the arrays, text memory or
// machine state they leave. SetUp starts the machine fixture first, then registers the render
// buffer and memoryError, the byte through which the memory calls report. Screen rows and columns
// count from 1, while offsets into text memory and the render buffer count from 0. Tests that
// change config call PowerOn before using the service.
class Services : public PxMachine {
protected:
    void SetUp() override {
        PxMachine::SetUp();
        px::RegisterServiceAddresses(px::RenderBuffer.data(), &memoryError);
    }
    // Starts nonzero so that a reported success, 0, is seen to be written.
    uint8_t memoryError = 0xFF;
};

TEST_F(Services, FindByte) {
    const std::array<uint8_t, 4> bytes{'1', ';', '3', '1'};
    // The result is a position counted from 1, leaving 0 for not found: the semicolon at index 1
    // gives 2.
    EXPECT_EQ(px::FindByte(bytes.data(), ';', 4), 2);
    EXPECT_EQ(px::FindByte(bytes.data() + 2, ';', 2), 0);
    EXPECT_EQ(px::FindByte(bytes.data(), ';', 0), 0);
    // '1' is at both ends, and the first match wins.
    EXPECT_EQ(px::FindByte(bytes.data(), '1', 4), 1);
}

TEST_F(Services, AlternateMovesWorkOnEverySecondByte) {
    std::array<uint8_t, 8> row{'A', 1, 'B', 2, 'C', 3, 'D', 4};
    std::array<uint8_t, 4> gathered{};
    // The count is the number of bytes gathered, not the span crossed: 4 bytes come from 8.
    // Starting at offset 1 picks the attributes, offset 0 the characters.
    px::GatherAlternate(row.data() + 1, gathered.data(), 4);
    EXPECT_EQ(gathered, (std::array<uint8_t, 4>{1, 2, 3, 4}));

    const std::array<uint8_t, 3> attrs{0x1E, 0x2F, 0x30};
    // Three attributes are spread, so the fourth cell keeps its 4 and the characters between stay
    // as they were.
    px::SpreadAlternate(attrs.data(), row.data() + 1, 3);
    EXPECT_EQ(row, (std::array<uint8_t, 8>{'A', 0x1E, 'B', 0x2F, 'C', 0x30, 'D', 4}));

    px::FillAlternate(row.data(), 2, 'x');
    EXPECT_EQ(row, (std::array<uint8_t, 8>{'x', 0x1E, 'x', 0x2F, 'C', 0x30, 'D', 4}));
}

TEST_F(Services, FillsAndMoves) {
    std::array<uint8_t, 6> bytes{};
    // The count is in words and the low byte is stored first: two words fill 4 bytes as 0x20,
    // 0x07, and the last two bytes stay 0.
    px::FillWords(bytes.data(), 2, 0x0720);
    EXPECT_EQ(bytes, (std::array<uint8_t, 6>{0x20, 0x07, 0x20, 0x07, 0, 0}));
    px::FillBytes(bytes.data() + 4, 2, 9);
    EXPECT_EQ(bytes[4], 9);
    EXPECT_EQ(bytes[5], 9);

    // Moving rows down inside one buffer, last byte first.
    std::array<uint8_t, 6> rows{1, 2, 3, 4, 0, 0};
    // Both pointers name the last byte of their range: indexes 0 to 3 move to 2 to 5. Copying from
    // the front would overwrite indexes 2 and 3 before they were read and leave 1, 2, 1, 2, 1, 2.
    px::MoveBytesBack(rows.data() + 3, rows.data() + 5, 4);
    EXPECT_EQ(rows, (std::array<uint8_t, 6>{1, 2, 1, 2, 3, 4}));
    std::array<uint8_t, 6> up{0, 0, 1, 2, 3, 4};
    // Here the target lies below the source, so copying forward from the first byte is the right
    // order. The last two bytes keep their old 3 and 4.
    px::MoveBytes(up.data() + 2, up.data(), 4);
    EXPECT_EQ(up, (std::array<uint8_t, 6>{1, 2, 3, 4, 3, 4}));
}

TEST_F(Services, ScreenRowBlankLooksOnlyAtCharacters) {
    px::ClearTextScreen();
    px::PaintAttributes(3, 1, 0x4F, 80, 0);
    EXPECT_TRUE(px::IsScreenRowBlank(3));
    // The offset is row 3, column 80, the last character of the row. A zero byte looks empty on
    // screen but is not a space, so the row no longer counts as blank.
    pc::TextMemory()[2 * 160 + 79 * 2] = 0;
    EXPECT_FALSE(px::IsScreenRowBlank(3));
    EXPECT_TRUE(px::IsScreenRowBlank(4));
}

TEST_F(Services, BufferRowBlankIsOneBased) {
    // 16000 words are 200 rows of 80 cells. The low byte 0x20 is the space and 0x4E the attribute,
    // which the blank test must ignore.
    px::FillWords(px::RenderBuffer.data(), 16000, 0x4E20);
    EXPECT_TRUE(px::IsBufferRowBlank(1));
    px::RenderBuffer[160] = 'x';  // row 2, column 1
    EXPECT_TRUE(px::IsBufferRowBlank(1));
    EXPECT_FALSE(px::IsBufferRowBlank(2));
    EXPECT_TRUE(px::IsBufferRowBlank(200));
}

TEST_F(Services, PaintAttributesAlongARowAndDownAColumn) {
    px::ClearTextScreen();
    px::PaintAttributes(2, 3, 0x1E, 3, 0);
    // The final argument selects the direction: 1 goes down, colouring column 80 of rows 5 and 6.
    // Going along the row instead would run on into column 1 of row 6.
    px::PaintAttributes(5, 80, 0x70, 2, 1);
    EXPECT_EQ(RowAttrs(2, 6), (std::vector<uint8_t>{7, 7, 0x1E, 0x1E, 0x1E, 7}));
    EXPECT_EQ(RowAttrs(5)[79], 0x70);
    EXPECT_EQ(RowAttrs(6)[79], 0x70);
    EXPECT_EQ(RowAttrs(7)[79], 0x07);
    EXPECT_EQ(RowChars(2, 6), "      ");
}

TEST_F(Services, CopyWideRowsPansThroughTheWideBuffer) {
    // Row r of the wide picture: 160 cells whose characters are 'a' + r and
    // whose attributes count the cell within the row.
    for (int r = 0; r < 100; ++r)
        for (int c = 0; c < 160; ++c) {
            px::RenderBuffer[r * 320 + c * 2] = static_cast<uint8_t>('a' + r % 26);
            px::RenderBuffer[r * 320 + c * 2 + 1] = static_cast<uint8_t>(c);
        }
    px::ClearTextScreen();
    // The first argument is a byte offset, two per cell. The second is the last row counted from
    // 0, so 2 copies three rows and leaves screen row 4 blank. The 80 cells from 20 end at 99.
    px::CopyWideRows(40, 2);  // from cell 20 of each row
    for (int row = 1; row <= 3; ++row) {
        EXPECT_EQ(RowChars(row), std::string(80, static_cast<char>('a' + row - 1)));
        EXPECT_EQ(RowAttrs(row)[0], 20);
        EXPECT_EQ(RowAttrs(row)[79], 99);
    }
    EXPECT_EQ(RowChars(4), std::string(80, ' '));
}

TEST_F(Services, ClearTextScreenBlanksTheHiddenRowsToo) {
    // 8000 bytes are 50 rows of 160, twice the 25 visible ones, and the fill spoils characters and
    // attributes alike.
    std::fill_n(pc::TextMemory(), 8000, 'Z');
    px::SetCursorPos(10, 10);
    px::ClearTextScreen();
    for (int row : {1, 25, 26, 50}) EXPECT_EQ(RowChars(row), std::string(80, ' ')) << row;
    EXPECT_EQ(RowAttrs(50)[79], 0x07);
    EXPECT_EQ(px::WhereRow(), 1);
    EXPECT_EQ(px::WhereColumn(), 1);
}

TEST_F(Services, ReadKeyCodes) {
    pc::KeyboardPush(pc::key::Function(4));
    pc::KeyboardPush(pc::key::Character('a'));
    pc::KeyboardPush(pc::key::Escape);
    pc::KeyboardPush(pc::key::Up);
    EXPECT_TRUE(px::KeyPressed());
    // Keys without a character return their scan code in the high byte and 0 in the low one;
    // character keys return just the character, with a high byte of 0.
    EXPECT_EQ(px::ReadKey(), 0x3E00);
    EXPECT_EQ(px::ReadKey(), 0x61);
    EXPECT_EQ(px::ReadKey(), 0x1B);
    EXPECT_EQ(px::ReadKey(), 0x4800);
    EXPECT_FALSE(px::KeyPressed());
}

TEST_F(Services, MouseWithoutADriver) {
    config.mousePresent = false;
    PowerOn();
    px::MouseReset();
    EXPECT_FALSE(px::MousePresent);
    EXPECT_EQ(px::MouseButtonCount, 0);
    // The host has a click pending, but without a driver none of the button tests may report it.
    pc::MouseHostClick(pc::MouseButton::Left);
    EXPECT_FALSE(px::LeftButtonDown());
    EXPECT_FALSE(px::RightButtonDown());
    EXPECT_FALSE(px::MiddleButtonDown());
    EXPECT_EQ(px::MouseX(), 0);
    EXPECT_EQ(px::MouseY(), 0);
    px::MouseSetPos(96, 320);
    px::MouseShow();
    EXPECT_FALSE(pc::MousePointerVisible());
    // With no driver there is no release to wait for, so all three waits must return at once
    // instead of hanging.
    px::WaitButtonsReleased();
    px::WaitMiddleRightReleased();
    px::WaitRightReleased();
}

TEST_F(Services, MouseHideBeforeTheFirstShowDoesNothing) {
    px::MouseReset();
    EXPECT_TRUE(px::MousePresent);
    // If this early hide were counted, the single show after it would not be enough to bring the
    // pointer up.
    px::MouseHide();
    px::MouseShow();
    EXPECT_TRUE(pc::MousePointerVisible());
    px::MouseHide();
    EXPECT_FALSE(pc::MousePointerVisible());
}

TEST_F(Services, MouseButtonsAndPosition) {
    px::MouseReset();
    // The row comes first: 96 is read back as Y and 320 as X.
    px::MouseSetPos(96, 320);
    EXPECT_EQ(px::MouseX(), 320);
    EXPECT_EQ(px::MouseY(), 96);
    // A click seen by one poll is seen by each of its button tests.
    pc::MouseHostClick(pc::MouseButton::Right);
    // This poll picks up the click. The left and middle tests that follow must not use it up
    // before the right button is tested.
    px::ReleaseTimeSlice();
    EXPECT_FALSE(px::LeftButtonDown());
    EXPECT_FALSE(px::MiddleButtonDown());
    EXPECT_TRUE(px::RightButtonDown());
    px::WaitRightReleased();
    EXPECT_FALSE(px::RightButtonDown());
}

TEST_F(Services, MemoryBlocks) {
    uint16_t segment = 0xFFFF;
    px::AllocBlock(64, segment);
    EXPECT_EQ(memoryError, 0);
    ASSERT_NE(segment, 0);
    EXPECT_NE(px::BlockPointer(segment), nullptr);
    px::FreeBlock(segment);
    EXPECT_EQ(memoryError, 0);

    config.freeMemoryKb = 50;
    // The addresses registered in SetUp survive the restart, since the error still arrives in
    // memoryError.
    PowerOn();
    segment = 0xFFFF;
    // A block of 64 no longer fits when 50 KB are free: the segment becomes 0 and the error 8, the
    // DOS code for insufficient memory.
    px::AllocBlock(64, segment);
    EXPECT_EQ(segment, 0);
    EXPECT_EQ(memoryError, 8);
}

TEST_F(Services, CurrentDirectory) {
    px::PathText directory;
    px::GetCurrentDir(directory);
    // The root keeps its trailing backslash, while a subdirectory is returned without one.
    EXPECT_EQ(directory, "C:\\");

    // The host names are lower case, yet the upper-case DOS path must find them.
    fs::create_directories(root / "art" / "new");
    config.startDirectory = "C:\\ART\\NEW";
    PowerOn();
    px::GetCurrentDir(directory);
    EXPECT_EQ(directory, "C:\\ART\\NEW");
}

}  // namespace
