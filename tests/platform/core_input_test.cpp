// The keyboard buffer and the mouse driver.
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "tests/platform/core_machine.h"

namespace {

using core_test::CoreMachine;

// Plays the front-end's part with KeyboardPush and the MouseHost calls, then checks what a program
// sees through KeyRead, KeyPeek and MouseGetState. Both sides meet in the state of the machine,
// which is powered on afresh for each test. KeyRead idles while the buffer is empty, so a test
// must push a key first or attach a host that delivers one.
class CoreInput : public CoreMachine {};

TEST_F(CoreInput, BufferHolds15KeysAndDropsThe16th) {
    for (int i = 0; i < 15; ++i) EXPECT_TRUE(pc::KeyboardPush(pc::key::Character('a' + i))) << i;
    // The refused key must leave the fifteen before it untouched, which the reads below confirm in
    // order.
    EXPECT_FALSE(pc::KeyboardPush(pc::key::Enter));
    // The low byte is the character; the mask removes the scan code above it.
    for (int i = 0; i < 15; ++i) EXPECT_EQ(pc::KeyRead() & 0xFF, 'a' + i);
    EXPECT_FALSE(pc::KeyAvailable());
    // The ring goes on working after it has wrapped.
    EXPECT_TRUE(pc::KeyboardPush(pc::key::Escape));
    EXPECT_EQ(pc::KeyRead(), pc::key::Escape);
}

TEST_F(CoreInput, PeekLeavesTheKeyInTheBuffer) {
    // On an empty buffer a peek answers 0 at once, where KeyRead would wait.
    EXPECT_EQ(pc::KeyPeek(), 0);
    pc::KeyboardPush(pc::key::F1);
    pc::KeyboardPush(pc::key::Up);
    EXPECT_EQ(pc::KeyPeek(), pc::key::F1);
    EXPECT_TRUE(pc::KeyAvailable());
    EXPECT_EQ(pc::KeyRead(), pc::key::F1);
    EXPECT_EQ(pc::KeyRead(), pc::key::Up);
}

TEST_F(CoreInput, KeyValues) {
    struct Case {
        uint16_t actual;
        uint16_t expected;
    };
    // The high byte is the scan code, the low byte the character: 'a' and 'A' share scan code 1Eh
    // and differ only below it. Alt and function keys have a low byte of 0, and F7 is 3Ah + 7 =
    // 41h above it. E1h has no key of its own, so its scan code is 0.
    const Case cases[] = {
        {pc::key::Character('a'), 0x1E61}, {pc::key::Character('A'), 0x1E41},
        {pc::key::Character(' '), 0x3920}, {pc::key::Character('1'), 0x0231},
        {pc::key::Character('\r'), 0x1C0D}, {pc::key::Character(0xE1), 0x00E1},
        {pc::key::Character(0x03), 0x2E03}, {pc::key::Character(0x1B), 0x011B},
        {pc::key::Alt('c'), 0x2E00},       {pc::key::Alt('D'), 0x2000},
        {pc::key::Alt('m'), 0x3200},       {pc::key::Function(1), 0x3B00},
        {pc::key::Function(7), 0x4100},    {pc::key::Function(10), 0x4400},
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].actual, cases[i].expected) << "case " << i;
    }
}

// A front-end that types a key on its third idle call.
struct TypingHost : pc::Host {
    int idles = 0;
    int polls = 0;
    void Idle() override {
        if (++idles == 3) pc::KeyboardPush(pc::key::Space);
    }
    void Poll() override { ++polls; }
};

TEST_F(CoreInput, KeyReadIdlesUntilTheHostDeliversAKey) {
    TypingHost host;
    pc::AttachHost(&host);
    EXPECT_EQ(pc::KeyRead(), pc::key::Space);
    EXPECT_EQ(host.idles, 3);
    // Leaves room for a poll with each look at the buffer: three that find it empty and a fourth
    // that finds the key.
    EXPECT_GE(host.polls, 4);
}

TEST_F(CoreInput, MouseResetAnswersADriverWithTwoButtonsAndAHiddenPointer) {
    // Shown first, so that the hidden pointer below is the work of the reset.
    pc::MouseShowPointer();
    const pc::MouseResetResult reset = pc::MouseReset();
    EXPECT_EQ(reset.ax, 0xFFFF);
    EXPECT_EQ(reset.buttons, 2);
    EXPECT_FALSE(pc::MousePointerVisible());
    pc::MouseShowPointer();
    EXPECT_TRUE(pc::MousePointerVisible());
    // Hides are counted: after two of them a single show is not enough to bring the pointer back.
    pc::MouseHidePointer();
    pc::MouseHidePointer();
    pc::MouseShowPointer();
    EXPECT_FALSE(pc::MousePointerVisible());
}

TEST_F(CoreInput, ClickIsHeldUntilSeenOnceThenReleased) {
    pc::MouseReset();
    pc::MouseHostMoveTo(100, 50);
    pc::MouseHostClick(pc::MouseButton::Left);
    pc::MouseHostClick(pc::MouseButton::Right);
    // Left is bit 0 and right bit 1, so both clicks together read as 3. This first read also uses
    // them up, and the next one sees no button.
    const pc::MouseState seen = pc::MouseGetState();
    EXPECT_EQ(seen.buttons, 3);
    EXPECT_EQ(seen.x, 100);
    EXPECT_EQ(seen.y, 50);
    EXPECT_EQ(pc::MouseGetState().buttons, 0);
}

TEST_F(CoreInput, ButtonsHeldByTheHostStayDown) {
    // Unlike a click, a button set this way is not cleared by reading; it stays until the host
    // sets 0.
    pc::MouseHostSetButtons(1);
    EXPECT_EQ(pc::MouseGetState().buttons, 1);
    EXPECT_EQ(pc::MouseGetState().buttons, 1);
    pc::MouseHostSetButtons(0);
    EXPECT_EQ(pc::MouseGetState().buttons, 0);
}

TEST_F(CoreInput, PositionsAreKeptOnTheVirtualScreen) {
    // The virtual screen is 640 by 200, and a position outside it is moved to the nearest edge:
    // 700 becomes 639 and 300 becomes 199.
    pc::MouseSetPosition(700, 300);
    pc::MouseState state = pc::MouseGetState();
    EXPECT_EQ(state.x, 639);
    EXPECT_EQ(state.y, 199);
    pc::MouseHostMoveTo(8, 16);
    state = pc::MouseGetState();
    EXPECT_EQ(state.x, 8);
    EXPECT_EQ(state.y, 16);
}

TEST_F(CoreInput, WithoutADriverResetAnswersZeroAndNothingIsReported) {
    pc::MachineConfig config;
    config.mousePresent = false;
    // Replaces the machine that SetUp powered on, which had a mouse driver.
    PowerOn(config);
    EXPECT_EQ(pc::MouseReset().ax, 0);
    pc::MouseShowPointer();
    EXPECT_FALSE(pc::MousePointerVisible());
    // Host events must leave no mark without a driver, so position and buttons all stay 0.
    pc::MouseHostMoveTo(100, 100);
    pc::MouseHostClick(pc::MouseButton::Left);
    pc::MouseHostSetButtons(2);
    const pc::MouseState state = pc::MouseGetState();
    EXPECT_EQ(state.buttons, 0);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.y, 0);
}

}  // namespace
