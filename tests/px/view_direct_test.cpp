// Viewings with scrollback off: the picture drawn straight onto the screen,
// then the continue prompt or the slide-show wait; and the pacing seen in
// the trace of a headless run.
#include <gtest/gtest.h>

#include <deque>

#include "platform/keyboard.h"
#include "px/core/state.h"
#include "px/shell/viewing.h"
#include "px/view/text_view.h"
#include "tests/px/render_fixture.h"
#include "tests/px/view_run.h"

namespace pxtest {
namespace {

// Hands PX one key each time it waits for input; ends the program when
// none are left.
class KeyFeeder : public pc::Host {
public:
    explicit KeyFeeder(std::deque<uint16_t> keys) : keys_(std::move(keys)) {}
    void Idle() override {
        if (keys_.empty()) pc::Terminate(124);
        pc::KeyboardPush(keys_.front());
        keys_.pop_front();
    }
    void Poll() override {}

private:
    std::deque<uint16_t> keys_;
};

class DirectView : public RenderFixture {
protected:
    void TearDown() override {
        pc::AttachHost(nullptr);
        RenderFixture::TearDown();
    }

    // Views C:\ART.ANS as the viewing sequence does, with keys typed
    // before it starts and keys fed while it waits. False when the viewing
    // was still waiting for input after the last key fed.
    bool View(std::vector<uint16_t> typed, std::deque<uint16_t> fed) {
        for (uint16_t key : typed) pc::KeyboardPush(key);
        feeder_ = std::make_unique<KeyFeeder>(std::move(fed));
        pc::AttachHost(feeder_.get());
        px::AbortRequested = false;
        try {
            px::ViewFile(px::PathText("C:\\ART.ANS"));
        } catch (const pc::ProgramExit&) {
            return false;
        }
        return true;
    }

    std::unique_ptr<KeyFeeder> feeder_;
};

std::string Lines(int first, int last) {
    std::string art;
    for (int i = first; i <= last; ++i) art += "Line " + std::to_string(i) + (i < last ? "\r\n" : "");
    return art;
}

const std::string kPrompt = "                   - Press [ENTER] or [ESCAPE] To Continue -    ";

Grid PromptScreen(int firstLine, int lastLine) {
    Grid g;
    for (int i = firstLine; i <= lastLine; ++i) g.chars.push_back("Line " + std::to_string(i));
    g.chars.resize(24);
    g.chars.push_back(kPrompt);
    return g;
}

// The prompt shows on the last row; a picture with text there first moves
// up one row. The prompt is also kept in the render window.
TEST_F(DirectView, PromptOnLastRow) {
    struct Case {
        std::string art;
        Grid want;
    };
    const std::vector<Case> cases = {
        {Lines(1, 25), PromptScreen(2, 25)},
        {Lines(1, 24) + "\r\n", PromptScreen(1, 24)},
    };
    for (const Case& c : cases) {
        Start({"/B:OFF"});
        WriteArt(c.art);
        EXPECT_TRUE(View({}, {pc::key::Enter}));
        EXPECT_EQ(CompareCells(pc::TextMemory(), 25, c.want), "");
        EXPECT_EQ(CompareCells(px::RenderBuffer.data(), 25, c.want), "");
        EXPECT_TRUE(px::AbortRequested);  // only one file is viewed without the slide show
        EXPECT_FALSE(ScratchFileExists());
    }
}

// Keys other than Enter and Escape do not leave the prompt; A toggles the
// ASCII view and back.
TEST_F(DirectView, PromptTogglesAndWaits) {
    Start({"/B:OFF"});
    WriteArt(Esc("~[1;31mRed"));
    EXPECT_FALSE(View({}, {pc::key::Character('x'), pc::key::Character('a')}));
    EXPECT_EQ(CompareCells(pc::TextMemory(), 1, {{"Red"}}), "");  // ASCII view: plain
    EXPECT_TRUE(px::Settings.AsciiOn);
}

// At the prompt G, I and F4 change their settings and the prompt waits on.
TEST_F(DirectView, PromptSettingKeys) {
    struct Case {
        uint16_t key;
        bool grey;
        bool ice;
        uint16_t speed;
    };
    const std::vector<Case> cases = {
        {pc::key::Character('g'), true, true, 0},
        {pc::key::Character('I'), false, false, 0},
        {pc::key::Function(4), false, true, 14400},
    };
    for (const Case& c : cases) {
        Start({"/B:OFF"});
        WriteArt("Picture");
        EXPECT_FALSE(View({}, {c.key}));
        EXPECT_EQ(px::Settings.GreyOn, c.grey);
        EXPECT_EQ(px::Settings.IceOn, c.ice);
        EXPECT_EQ(px::Settings.Speed, c.speed);
    }
}

// The slide-show wait: SlideSeconds of waiting, then only an Escape that is
// the last waiting key stops the sequence. The render's poll takes the
// first key typed.
TEST_F(DirectView, SlideShowWait) {
    struct Case {
        std::vector<uint16_t> typed;
        bool aborted;
        bool waited;
    };
    const std::vector<Case> cases = {
        {{}, false, true},
        {{'x', pc::key::Escape}, true, true},
        {{'x', pc::key::Escape, 'y'}, false, true},
        // Taken by the render's first poll: nothing is drawn and the wait is
        // skipped.
        {{pc::key::Escape}, true, false},
    };
    for (const Case& c : cases) {
        Start({"/B:OFF", "/SS:ON", "/SEC:2"});
        WriteArt("Picture");
        const uint64_t start = pc::NowMicroseconds();
        EXPECT_TRUE(View(c.typed, {}));
        EXPECT_EQ(px::AbortRequested, c.aborted) << c.typed.size() << " keys";
        EXPECT_EQ(pc::NowMicroseconds() - start >= 2000000u, c.waited) << c.typed.size() << " keys";
        EXPECT_EQ(CompareCells(pc::TextMemory(), 1, {{c.waited ? "Picture" : ""}}), "");
    }
}

// A file that disappears between the scan and the view shows nothing, and
// a file found but not opened leaves no scratch file behind.
TEST_F(DirectView, MissingFileShowsNothing) {
    Start();
    pc::TextMemory()[0] = 'Q';
    EXPECT_TRUE(View({}, {}));
    EXPECT_EQ(pc::TextMemory()[0], 'Q');
    EXPECT_FALSE(px::AbortRequested);
    EXPECT_FALSE(ScratchFileExists());
}

// Keeps the screen as it was at the first look at the input, which the
// render makes before its first byte; Enter when PX waits.
class ScreenAtFirstPoll : public pc::Host {
public:
    void Idle() override { pc::KeyboardPush(pc::key::Enter); }
    void Poll() override {
        if (screen.empty()) screen.assign(pc::TextMemory(), pc::TextMemory() + 4000);
    }
    std::vector<uint8_t> screen;
};

// With scrollback on, the processing box is drawn over the screen in dark
// grey (the "▓▓" dark grey on light grey) while the file renders: rows 11 to 15 are
// painted 08h, the box itself fills rows 12 to 14.
TEST_F(DirectView, ProcessingBoxWhileRendering) {
    Start();
    WriteArt("Picture");
    for (int i = 0; i < 2000; ++i) pc::TextMemory()[2 * i] = 'z';  // the screen before
    ScreenAtFirstPoll host;
    pc::AttachHost(&host);
    px::ViewFile(px::PathText("C:\\ART.ANS"));
    ASSERT_EQ(host.screen.size(), 4000u);
    Grid want;
    want.legend = {{'d', 0x08}, {'g', 0x78}, {'w', 0x0F}};
    const std::string z(80, 'z');
    for (int row = 1; row <= 25; ++row) {
        want.chars.push_back(z);
        want.attrs.push_back(row >= 11 && row <= 15 ? std::string(80, 'd') : "");
    }
    want.chars[11] = " \xDC\xDB\xDB\xDF\xDF\xDF\xB2" + std::string(36, '\xDF') + "\xB2\xB2 " +
                     std::string(28, '\xDF') + "\xDB\xDB\xDC" + z.substr(78);
    want.attrs[11] = std::string(44, 'd') + "gg" + std::string(34, 'd');
    want.chars[12] = "\xDE\xDB" + std::string(23, ' ') + "p  r  O  c  e  s  s  i  n  g" +
                     std::string(24, ' ') + "\xDB\xDD" + z.substr(79);
    want.attrs[12] = std::string(25, 'd') + std::string(52, 'w') + std::string(3, 'd');
    want.chars[13] = " \xDF\xDB\xDB" + std::string(10, '\xDC') + "\xB2\xB2 " + std::string(45, '\xDC') +
                     "\xB2" + std::string(6, '\xDC') + "\xB2\xB2" + std::string(4, '\xDC') +
                     "\xDB\xDB\xDF" + z.substr(78);
    EXPECT_EQ(CompareCells(host.screen.data(), 25, want), "");
}

// Notes whether blinking was in force at every look at the input while a
// cell of the picture ("Z") was on the screen; Enter when PX waits.
class BlinkWhilePictureShows : public pc::Host {
public:
    void Idle() override {
        Look();
        pc::KeyboardPush(pc::key::Enter);
    }
    void Poll() override { Look(); }
    int looks = 0;
    int blinking = 0;

private:
    void Look() {
        for (int i = 0; i < 4000; ++i) {
            if (pc::TextMemory()[2 * i] != 'Z') continue;
            ++looks;
            if (pc::VideoBlinkEnabled()) ++blinking;
            return;
        }
    }
};

// With iCE colour on, bit 7 shows a bright background from the first frame
// the picture is seen, drawn straight onto the screen or scrolled in.
TEST_F(DirectView, IceColourInForceFromTheFirstFrame) {
    for (const char* scrollback : {"/B:OFF", "/B:ON"}) {
        Start({scrollback, "/I:ON"});
        WriteArt(Esc("~[5;44mZ"));
        BlinkWhilePictureShows host;
        pc::AttachHost(&host);
        px::ViewFile(px::PathText("C:\\ART.ANS"));
        pc::AttachHost(nullptr);
        EXPECT_GT(host.looks, 0) << scrollback;
        EXPECT_EQ(host.blinking, 0) << scrollback;
    }
}

int CountOf(const std::string& text, const std::string& what) {
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
        ++count;
    }
    return count;
}

// At 2400 bits per second, 100 printable characters wait 4166 us each in
// the trace; with scrollback on nothing waits for them.
TEST(DirectViewPacing, WaitsPerCharacterOnlyWithoutScrollback) {
    ViewRun run;
    run.Write("ART.ANS", std::string(50, 'x') + "\r\n" + std::string(50, 'y'));
    const RunResult paced = run.Run("", "/V /L:1 /B:OFF /S:4 ART.ANS");
    EXPECT_EQ(paced.exitCode, 0);
    EXPECT_EQ(CountOf(paced.trace, " wait 4166\n"), 100);
    const RunResult unpaced = run.Run("", "/V /L:1 /S:4 ART.ANS");
    EXPECT_EQ(CountOf(unpaced.trace, " wait 4166\n"), 0);
}

}  // namespace
}  // namespace pxtest
