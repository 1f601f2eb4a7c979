// Rendering into the scrollback file: which lines become records, with
// which attributes, and what LineCount and TopLine say afterwards; the
// pacing of the emulated line speed.
#include <unistd.h>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "px/core/state.h"
#include "tests/px/render_fixture.h"

namespace pxtest {
namespace {

std::string NumberedLines(int count, const std::string& prefix = "") {
    std::string art;
    for (int i = 1; i <= count; ++i) art += prefix + "Line " + std::to_string(i) + "\r\n";
    return art;
}

Grid NumberedGrid(int first, int last) {
    Grid g;
    for (int i = first; i <= last; ++i) g.chars.push_back("Line " + std::to_string(i));
    return g;
}

// 30 lines that each end in CR LF: six scroll out while rendering, the
// window then holds lines 7 to 30 and a blank bottom row, which is dropped.
TEST_F(RenderFixture, ThirtyLinesWithCrLf) {
    Start();
    Render(NumberedLines(30));
    const auto records = Records();
    ASSERT_EQ(records.size(), 30u);
    EXPECT_EQ(CompareCells(Flatten(records).data(), 30, NumberedGrid(1, 30)), "");
    EXPECT_EQ(px::LineCount, 30);
    EXPECT_EQ(px::TopLine, 6);  // the last screenful
    // The render window is left blank.
    EXPECT_EQ(CompareCells(px::RenderBuffer.data(), 200, {}), "");
}

// Types Escape on the second look at the input, so that the render stops
// at its poll after the first 256 bytes.
class EscapeOnSecondPoll : public pc::Host {
public:
    void Idle() override {}
    void Poll() override {
        if (++polls_ == 2) pc::KeyboardPush(pc::key::Escape);
    }

private:
    int polls_ = 0;
};

// The same 30 lines, stopped before the end step: six records written while
// rendering, TopLine at 7.
TEST_F(RenderFixture, ThirtyLinesLeaveTopLineAtSevenBeforeTheEndStep) {
    Start();
    std::string art;
    for (int i = 0; i < 30; ++i) art += "L\r\n";
    art += std::string(4096 - art.size(), '\r');
    EscapeOnSecondPoll host;
    pc::AttachHost(&host);
    Render(art);
    pc::AttachHost(nullptr);
    EXPECT_TRUE(px::RenderAborted);
    EXPECT_EQ(px::TopLine, 7);
    EXPECT_EQ(Records().size(), 6u);
}

struct CountCase {
    const char* name;
    std::string art;
    std::size_t records;
    uint16_t lineCount;
    uint16_t topLine;
};

void PrintTo(const CountCase& c, std::ostream* os) { *os << c.name; }

class ScrollbackCounts : public RenderFixture, public ::testing::WithParamInterface<CountCase> {};

TEST_P(ScrollbackCounts, RecordsAndWindow) {
    Start();
    Render(Esc(GetParam().art));
    EXPECT_EQ(Records().size(), GetParam().records);
    EXPECT_EQ(px::LineCount, GetParam().lineCount);
    EXPECT_EQ(px::TopLine, GetParam().topLine);
}

INSTANTIATE_TEST_SUITE_P(
    Pictures, ScrollbackCounts,
    ::testing::Values(
        CountCase{"EmptyFile", "", 0, 0, 1},
        CountCase{"OnlyBlankRows", "\r\n\r\n   \r\n", 0, 0, 1},
        CountCase{"ColouredSpacesCountAsBlank", "A\r\n~[44m    \r\n", 1, 1, 1},
        CountCase{"BlankRowsInsideKept", "A\r\n\r\n\r\nB", 4, 4, 1},
        CountCase{"ExactlyOneScreen", NumberedLines(25), 25, 25, 1},
        CountCase{"OneMoreThanScreen", NumberedLines(26), 26, 26, 2},
        CountCase{"OnlyEscapesPairUpAsGlyphs", std::string(5000, '~'), 32, 32, 8}),
    [](const auto& info) { return std::string(info.param.name); });

// One look at the input before the first byte: with scrollback off the
// toggles and F4 act at once; with it on every key but Escape is read and
// ignored, and so is the middle button. Escape and the right button stop
// the render in both.
struct PollCase {
    const char* name;
    const char* scrollback;
    uint16_t key;  // 0: none typed
    int button;    // 0: none clicked
    bool aborted;
    bool ascii;
    bool grey;
    bool ice;
    uint16_t speed;
};

void PrintTo(const PollCase& c, std::ostream* os) { *os << c.name; }

class RenderPoll : public RenderFixture, public ::testing::WithParamInterface<PollCase> {};

TEST_P(RenderPoll, ActsOnTheInput) {
    const PollCase& c = GetParam();
    Start({c.scrollback});
    if (c.key != 0) pc::KeyboardPush(c.key);
    if (c.button != 0) pc::MouseHostClick(static_cast<pc::MouseButton>(c.button));
    Render("AB");
    EXPECT_EQ(px::RenderAborted, c.aborted);
    EXPECT_EQ(px::Settings.AsciiOn, c.ascii);
    EXPECT_EQ(px::Settings.GreyOn, c.grey);
    EXPECT_EQ(px::Settings.IceOn, c.ice);
    EXPECT_EQ(px::Settings.Speed, c.speed);
}

constexpr int kRight = static_cast<int>(pc::MouseButton::Right);
constexpr int kMiddle = static_cast<int>(pc::MouseButton::Middle);

INSTANTIATE_TEST_SUITE_P(
    Inputs, RenderPoll,
    ::testing::Values(
        PollCase{"AsciiDirect", "/B:OFF", pc::key::Character('a'), 0, false, true, false, true, 0},
        PollCase{"AsciiIgnoredWithScrollback", "/B:ON", pc::key::Character('A'), 0, false, false, false, true, 0},
        PollCase{"GreyDirect", "/B:OFF", pc::key::Character('G'), 0, false, false, true, true, 0},
        PollCase{"GreyIgnoredWithScrollback", "/B:ON", pc::key::Character('g'), 0, false, false, false, true, 0},
        PollCase{"IceDirect", "/B:OFF", pc::key::Character('i'), 0, false, false, false, false, 0},
        PollCase{"IceIgnoredWithScrollback", "/B:ON", pc::key::Character('I'), 0, false, false, false, true, 0},
        PollCase{"SpeedDirect", "/B:OFF", pc::key::Function(4), 0, false, false, false, true, 14400},
        PollCase{"SpeedIgnoredWithScrollback", "/B:ON", pc::key::Function(4), 0, false, false, false, true, 0},
        PollCase{"OtherKeyIgnored", "/B:OFF", pc::key::Character('x'), 0, false, false, false, true, 0},
        PollCase{"EscapeStops", "/B:OFF", pc::key::Escape, 0, true, false, false, true, 0},
        PollCase{"RightButtonStopsDirect", "/B:OFF", 0, kRight, true, false, false, true, 0},
        PollCase{"RightButtonStopsWithScrollback", "/B:ON", 0, kRight, true, false, false, true, 0},
        PollCase{"MiddleButtonGreyDirect", "/B:OFF", 0, kMiddle, false, false, true, true, 0},
        PollCase{"MiddleButtonIgnoredWithScrollback", "/B:ON", 0, kMiddle, false, false, false, true, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The ASCII view shows light grey while the records keep the true colours,
// both for lines that scrolled out and for the last window.
TEST_F(RenderFixture, AsciiViewWritesTrueAttributes) {
    Start({"/A:ON"});
    Render(Esc(NumberedLines(30, "~[1;31m")));
    const auto records = Records();
    ASSERT_EQ(records.size(), 30u);
    Grid want = NumberedGrid(1, 30);
    for (const std::string& row : want.chars) want.attrs.push_back(std::string(row.size(), 'w'));
    want.legend = {{'w', 0x0C}};
    EXPECT_EQ(CompareCells(Flatten(records).data(), 30, want), "");
}

TEST_F(RenderFixture, AsciiViewOnScreenShowsPlainAttributes) {
    Start({"/A:ON", "/B:OFF"});
    Render(Esc("~[1;31mAB"));
    EXPECT_EQ(CompareCells(px::RenderBuffer.data(), 25, {{"AB"}}), "");
    EXPECT_EQ(CompareCells(pc::TextMemory(), 25, {{"AB"}}), "");
    EXPECT_EQ(px::AttrStore()[0], 0x0C);
    EXPECT_EQ(px::AttrStore()[1], 0x0C);
}

// Escape at the first poll stops the render: the scratch file stays empty
// and LineCount keeps its earlier value.
TEST_F(RenderFixture, EscapeWhileRenderingLeavesLineCount) {
    Start();
    px::LineCount = 1234;
    pc::KeyboardPush(pc::key::Escape);
    Render(NumberedLines(40));
    EXPECT_TRUE(px::RenderAborted);
    EXPECT_EQ(px::LineCount, 1234);
    EXPECT_TRUE(ScratchFileExists());
    EXPECT_EQ(Records().size(), 0u);
}

TEST_F(RenderFixture, UnopenableFileCreatesNothing) {
    Start();
    px::LineCount = 77;
    px::RenderFile(px::PathText("C:\\MISSING.ANS"));
    EXPECT_FALSE(px::RenderOpened);
    EXPECT_FALSE(ScratchFileExists());
    EXPECT_EQ(px::LineCount, 77);
}

// At 2400 bits per second each printable character waits 4166 us; control
// characters cost nothing, and with scrollback on nothing waits.
TEST_F(RenderFixture, PacingAtLineSpeed) {
    const std::string art = std::string(50, 'x') + "\r\n" + std::string(50, 'y');
    Start({"/B:OFF", "/S:4"});
    uint64_t start = pc::NowMicroseconds();
    Render(art);
    const uint64_t paced = pc::NowMicroseconds() - start;
    EXPECT_GE(paced, 416600u);
    EXPECT_LT(paced, 416600u + 100000u);

    Start({"/S:4"});
    start = pc::NowMicroseconds();
    Render(art);
    EXPECT_LT(pc::NowMicroseconds() - start, 1000u);
}

}  // namespace
}  // namespace pxtest
