// The copies between the pictures, the snapshot and the text screen, and
// the F1 key list's wait for a key or a button.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "px/shell/screens.h"
#include "px/sys/services.h"
#include "shell_machine.h"

namespace px_test {
namespace {

// Fills the text memory with a pattern that no picture holds.
void FillPattern(uint8_t seed) {
    uint8_t* text = pc::TextMemory();
    for (uint32_t i = 0; i < px::kTextScreenBytes; ++i) text[i] = static_cast<uint8_t>(i * 7 + seed);
}

using Screens = PxMachine;

TEST_F(Screens, SnapshotRoundTrip) {
    FillPattern(1);
    std::vector<uint8_t> before(pc::TextMemory(), pc::TextMemory() + px::kScreenBytes);
    px::SaveSnapshot();
    FillPattern(2);
    px::RestoreSnapshot();
    EXPECT_EQ(std::memcmp(pc::TextMemory(), before.data(), px::kScreenBytes), 0);
    // Only the 25 rows of the browser come back; the memory past them stays.
    EXPECT_EQ(pc::TextMemory()[px::kScreenBytes], static_cast<uint8_t>(px::kScreenBytes * 7 + 2));
}

TEST_F(Screens, EachPictureCoversExactlyItsRows) {
    struct Case {
        void (*show)();
        const uint8_t* picture;
        uint16_t bytes;
    };
    const Case cases[] = {
        {px::ShowMainScreen, px::MainScreen.data(), px::kScreenBytes},
        {px::ShowHelpScreen, px::HelpScreen.data(), px::kScreenBytes},
        {px::ShowExitScreen, px::ExitScreen.data(), px::kExitScreenBytes},
    };
    for (const Case& c : cases) {
        FillPattern(3);
        c.show();
        EXPECT_EQ(std::memcmp(pc::TextMemory(), c.picture, c.bytes), 0) << c.bytes;
        EXPECT_EQ(pc::TextMemory()[c.bytes], static_cast<uint8_t>(c.bytes * 7 + 3)) << c.bytes;
    }
}

// Acts for the user at each wait of the program: the action of the n-th
// idle call, none when the list has no entry for it. Ends the program
// after the last action so that a wait that never returns fails the test.
class User : public pc::Host {
public:
    explicit User(std::vector<std::function<void()>> actions) : actions_(std::move(actions)) {}
    void Idle() override {
        if (idleCalls_ == 0) helpShown_ = std::memcmp(pc::TextMemory(), px::HelpScreen.data(), px::kScreenBytes) == 0;
        if (idleCalls_ >= actions_.size() + 5) pc::Terminate(124);
        if (idleCalls_ < actions_.size() && actions_[idleCalls_]) actions_[idleCalls_]();
        ++idleCalls_;
    }
    void Poll() override {}
    std::size_t idleCalls_ = 0;
    bool helpShown_ = false;

private:
    std::vector<std::function<void()>> actions_;
};

TEST_F(Screens, HelpWaitsForAKeyOrTheLeftOrRightButton) {
    auto key = [] { pc::KeyboardPush(pc::key::Character('x')); };
    auto left = [] { pc::MouseHostClick(pc::MouseButton::Left); };
    auto right = [] { pc::MouseHostClick(pc::MouseButton::Right); };
    auto middle = [] { pc::MouseHostClick(pc::MouseButton::Middle); };
    struct Case {
        const char* name;
        std::vector<std::function<void()>> actions;
        std::size_t idleCalls;  // calls until the help returned
    };
    const std::vector<Case> cases = {
        {"key", {nullptr, nullptr, key}, 3},
        {"left button", {nullptr, left}, 2},
        {"right button", {right}, 1},
        {"middle button, then a key", {middle, nullptr, key}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerOn();
        px::MouseReset();
        User user(c.actions);
        pc::AttachHost(&user);
        bool returned = false;
        try {
            px::ShowHelp();
            returned = true;
        } catch (const pc::ProgramExit&) {
        }
        pc::AttachHost(nullptr);
        EXPECT_TRUE(returned);
        EXPECT_TRUE(user.helpShown_);
        EXPECT_EQ(user.idleCalls_, c.idleCalls);
        EXPECT_FALSE(px::KeyPressed());
        EXPECT_FALSE(px::LeftButtonDown());
        EXPECT_FALSE(px::RightButtonDown());
        EXPECT_EQ(std::memcmp(pc::TextMemory(), px::HelpScreen.data(), px::kScreenBytes), 0);
    }
}

TEST_F(Screens, HelpTakesOneKeyOfThoseWaiting) {
    pc::KeyboardPush(pc::key::Character('a'));
    pc::KeyboardPush(pc::key::F1);
    px::ShowHelp();
    ASSERT_TRUE(px::KeyPressed());
    EXPECT_EQ(px::ReadKey(), 0x3B00);
}

}  // namespace
}  // namespace px_test
