// The key script's tokens and the events they become.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/script.h"
#include "platform/keyboard.h"

namespace {

using host::EventKind;
using host::ScriptEvent;

// One expected event, written compactly.
struct Expected {
    // The defaults describe a plain key event, due at once and not urgent, so a builder sets only
    // what differs. ExpectScript compares key, click and path fields only for their own kind of
    // event.
    EventKind kind = EventKind::Key;
    uint16_t key = 0;
    // Milliseconds, as a script's waits are written; ExpectScript multiplies by 1000 to compare,
    // so wait:250 must give 250000 microseconds.
    uint64_t delayMs = 0;
    bool urgent = false;
    uint16_t x = 0;
    uint16_t y = 0;
    pc::MouseButton button = pc::MouseButton::Left;
    std::string path;
};

Expected Key(uint16_t key, uint64_t delayMs = 0, bool urgent = false) {
    Expected expected;
    expected.key = key;
    expected.delayMs = delayMs;
    expected.urgent = urgent;
    return expected;
}
// The cast to uint8_t keeps a byte above 0x7F from turning negative where char is signed.
Expected Char(char c, uint64_t delayMs = 0, bool urgent = false) {
    return Key(pc::key::Character(static_cast<uint8_t>(c)), delayMs, urgent);
}
// The position is in pixels, while the script's tokens count cells.
Expected Click(pc::MouseButton button, uint16_t x, uint16_t y, bool urgent = false) {
    Expected expected;
    expected.kind = EventKind::Click;
    expected.urgent = urgent;
    expected.x = x;
    expected.y = y;
    expected.button = button;
    return expected;
}

void ExpectScript(const std::string& script, const std::vector<Expected>& expected) {
    std::vector<ScriptEvent> events;
    std::string error;
    // A failed ASSERT leaves only this helper, not the calling test, so a test's later scripts
    // still run. The size check below also keeps expected[i] in range.
    ASSERT_TRUE(host::ParseScript(script, events, error)) << script << ": " << error;
    ASSERT_EQ(events.size(), expected.size()) << script;
    for (std::size_t i = 0; i < events.size(); ++i) {
        const ScriptEvent& e = events[i];
        const Expected& x = expected[i];
        SCOPED_TRACE(script + ", event " + std::to_string(i));
        EXPECT_EQ(e.kind, x.kind);
        EXPECT_EQ(e.delayMicroseconds, x.delayMs * 1000);
        EXPECT_EQ(e.urgent, x.urgent);
        if (e.kind == EventKind::Key) {
            EXPECT_EQ(e.key, x.key);
        }
        if (e.kind == EventKind::Click) {
            EXPECT_EQ(e.x, x.x);
            EXPECT_EQ(e.y, x.y);
            EXPECT_EQ(e.button, x.button);
        }
        if (e.kind == EventKind::Snap) {
            EXPECT_EQ(e.path, x.path);
        }
    }
}

TEST(HostScript, NamedKeys) {
    using namespace pc::key;
    ExpectScript("Enter Esc Space Backspace Tab Up Down Left Right Home End PgUp PgDn",
                 {Key(Enter), Key(Escape), Key(Space), Key(Backspace), Key(Tab), Key(Up),
                  Key(Down), Key(Left), Key(Right), Key(Home), Key(End), Key(PageUp),
                  Key(PageDown)});
    // Either case of the letter after Alt- gives the same key, so Alt-z is expected as Alt('Z').
    ExpectScript("F1 F7 F10 Alt-A Alt-z", {Key(Function(1)), Key(Function(7)), Key(Function(10)),
                                          Key(Alt('A')), Key(Alt('Z'))});
}

TEST(HostScript, TextAndBareCharacters) {
    ExpectScript("\"a b\"", {Char('a'), Char(' '), Char('b')});
    ExpectScript("a G ! # 1", {Char('a'), Char('G'), Char('!'), Char('#'), Char('1')});
    // A bare or quoted non-ASCII character types its code page 437 byte.
    ExpectScript("\xC3\xA9 \"\xE2\x95\x94\"",
                 {Key(pc::key::Character(0x82)), Key(pc::key::Character(0xC9))});
    // Empty quotes are a valid token that yields no event, not an error.
    ExpectScript("\"\"", {});
    // Blanks inside the quotes and line breaks between tokens.
    ExpectScript("\"C:\\ART\\  X\"\nEnter",
                 {Char('C'), Char(':'), Char('\\'), Char('A'), Char('R'), Char('T'), Char('\\'),
                  Char(' '), Char(' '), Char('X'), Key(pc::key::Enter)});
}

TEST(HostScript, WaitsDelayOnlyTheNextEvent) {
    ExpectScript("a wait:250 b c", {Char('a'), Char('b', 250), Char('c')});
    // Waits in a row add up: 5 + 7 = 12 ms on the one event after them.
    ExpectScript("wait:5 wait:7 Esc", {Key(pc::key::Escape, 12)});
    // Text: the first character carries the wait, the rest are due at once.
    ExpectScript("wait:100 \"xy\"", {Char('x', 100), Char('y')});
    // A wait at the end still lets time pass before the script ends.
    Expected pause;
    // With no event left to carry the delay, the parser must add a Pause event for it.
    pause.kind = EventKind::Pause;
    pause.delayMs = 40;
    ExpectScript("a wait:40", {Char('a'), pause});
}

TEST(HostScript, UrgentPrefix) {
    ExpectScript("!Esc !a !\"pq\" Enter",
                 {Key(pc::key::Escape, 0, true), Char('a', 0, true), Char('p', 0, true),
                  Char('q', 0, true), Key(pc::key::Enter)});
    // The first ! is the prefix and the second the character typed; a lone ! is just the
    // character, as the bare-character test shows.
    ExpectScript("!!", {Char('!', 0, true)});
}

TEST(HostScript, MouseAndSnapTokens) {
    using pc::MouseButton;
    // Cells count from 1 and are 8 by 8 pixels, and a click lands on the cell's top left pixel:
    // 80,25 gives (80 - 1) * 8 = 632 and (25 - 1) * 8 = 192.
    ExpectScript("click:1,1 mclick:80,25 rclick:10,5 !click:2,3",
                 {Click(MouseButton::Left, 0, 0), Click(MouseButton::Middle, 632, 192),
                  Click(MouseButton::Right, 72, 32), Click(MouseButton::Left, 8, 16, true)});
    Expected snap;
    snap.kind = EventKind::Snap;
    snap.path = "out/a.PNG";
    ExpectScript("snap:out/a.PNG", {snap});
}

TEST(HostScript, BadTokensAreRefusedWithTheirText) {
    // Several of these lie just past a limit: F0 and F11 around F1 to F10, column 81 and row 26
    // beyond an 80 by 25 screen. The byte 0x80 alone is no valid UTF-8, and a wait takes no urgent
    // prefix.
    const char* bad[] = {
        "Foo",     "Alt-1",       "F0",          "F11",        "F01",       "ab",
        "wait:",   "wait:-1",     "wait:1x",     "!wait:5",    "click:0,1", "click:81,1",
        "click:1,26", "click:1",  "rclick:a,b",  "snap:x.gif", "snap:",     "\"open",
        "\"a\"b",  "\"\x80\"",    "Alt-",
    };
    for (const char* token : bad) {
        std::vector<ScriptEvent> events;
        std::string error;
        EXPECT_FALSE(host::ParseScript(std::string("Enter ") + token, events, error)) << token;
        // The message must quote at least the token's first four characters; substr stops at the
        // end of a shorter token, so "F0" is looked for whole.
        std::string shown = std::string(token).substr(0, 4);
        EXPECT_NE(error.find(shown), std::string::npos) << token << " gave: " << error;
    }
}

}  // namespace
