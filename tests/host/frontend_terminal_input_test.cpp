// The terminal's key and mouse bytes as BIOS keys and mouse reports.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/terminal/terminal_input.h"
#include "platform/keyboard.h"

namespace {

using host::TerminalEvent;
using host::TerminalInputDecoder;

// Mouse and interrupt events become 0xFFFF, which no case expects, so a stray event fails the
// comparison instead of going unnoticed.
std::vector<uint16_t> Keys(const std::vector<TerminalEvent>& events) {
    std::vector<uint16_t> keys;
    for (const TerminalEvent& event : events) {
        keys.push_back(event.kind == TerminalEvent::Kind::Key ? event.key : 0xFFFF);
    }
    return keys;
}

// All bytes at once, then the pause that settles a waiting ESC.
std::vector<TerminalEvent> Decode(const std::string& bytes) {
    TerminalInputDecoder decoder;
    std::vector<TerminalEvent> events;
    decoder.Feed(bytes, events);
    // Feed holds back a last ESC, as it may begin a sequence. Without this call a lone "\x1b"
    // would give no event at all.
    decoder.Flush(events);
    return events;
}

TEST(FrontendTerminalInput, KeySequences) {
    using namespace pc::key;
    struct Case {
        const char* bytes;
        std::vector<uint16_t> keys;
    };
    // A key word has the scan code in its high byte and the character in its low one: 0x1E01 is
    // Ctrl-A. Characters outside ASCII carry scan code 0 and their code page 437 value, and one
    // that the code page lacks, such as the euro sign, gives nothing. Unknown sequences are
    // dropped whole, so the x after them still arrives. Strings are split after "\x1b" where the
    // next character is a hex digit, which the compiler would otherwise take into the escape.
    const Case cases[] = {
        {"\r", {Enter}},
        {"\x7f", {Backspace}},
        {"\b", {Backspace}},
        {"\t", {Tab}},
        {"aZ ", {Character('a'), Character('Z'), Space}},
        {"\x01", {0x1E01}},
        {"\x1b[A\x1b[B\x1b[C\x1b[D", {Up, Down, Right, Left}},
        {"\x1bOA\x1bOD", {Up, Left}},
        {"\x1b[1;5A", {Up}},
        {"\x1b[H\x1b[F\x1bOH\x1bOF", {Home, End, Home, End}},
        {"\x1b[1~\x1b[4~\x1b[7~\x1b[8~", {Home, End, Home, End}},
        {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {PageUp, PageDown, 0x5200, 0x5300}},
        {"\x1bOP\x1bOS", {F1, Function(4)}},
        {"\x1b[11~\x1b[15~\x1b[17~\x1b[21~", {F1, Function(5), Function(6), Function(10)}},
        {"\x1b[[A\x1b[[E", {F1, Function(5)}},
        {"\x1b[Z", {0x0F00}},
        {"\x1b" "c\x1bm\x1b" "D", {Alt('C'), Alt('M'), Alt('D')}},
        {"\x1b" "1\x1b" "0", {0x7800, 0x8100}},
        {"\x1b", {Escape}},
        {"\x1b\x1b", {Escape, Escape}},
        {"\x1bO", {Alt('O')}},
        {"\x1b[", {Escape, Character('[')}},
        {"\x1b.", {Escape, Character('.')}},
        {"\xc3\xa9\xe2\x96\x88", {0x0082, 0x00DB}},
        {"\xe2\x82\xac", {}},
        {"\x1b[99~\x1b[23~x", {Character('x')}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Keys(Decode(c.bytes)), c.keys) << ::testing::PrintToString(std::string(c.bytes));
    }
}

TEST(FrontendTerminalInput, SequenceSplitAcrossReadsWaitsForItsEnd) {
    TerminalInputDecoder decoder;
    std::vector<TerminalEvent> events;
    // Each Feed stands for one read. There is no Flush in between, because it would settle the ESC
    // as a key of its own.
    decoder.Feed("\x1b", events);
    decoder.Feed("[", events);
    decoder.Feed("6", events);
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(decoder.Pending());
    // This read ends one sequence and begins another: "~" completes PageDown, and 0xC3 is the
    // first half of a two-byte character that waits for 0xA9.
    decoder.Feed("~\xc3", events);
    decoder.Feed("\xa9", events);
    EXPECT_EQ(Keys(events), (std::vector<uint16_t>{pc::key::PageDown, 0x0082}));
    EXPECT_FALSE(decoder.Pending());
}

TEST(FrontendTerminalInput, CtrlCIsAnInterrupt) {
    // Byte 3 comes out as an event of its own kind, not as a key, and keeps its place after the
    // "a".
    const std::vector<TerminalEvent> events = Decode("a\x03");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].kind, TerminalEvent::Kind::Interrupt);
}

TEST(FrontendTerminalInput, MouseReportsPressMoveAndRelease) {
    struct Expected {
        int column;
        int row;
        uint16_t buttons;
        uint16_t pressed;
    };
    // One decoder takes all the reports because the buttons held carry over from one to the next.
    TerminalInputDecoder decoder;
    std::vector<TerminalEvent> events;
    // Left down at 10,18; drag to 11,18; right down; left up; wheel; right up
    // in the older encoding (button 3 = released, 32 added to every byte).
    decoder.Feed("\x1b[<0;10;18M\x1b[<32;11;18M\x1b[<2;11;18M\x1b[<0;11;18m\x1b[<64;1;1M"
                 "\x1b[M#!!",
                 events);
    // Six reports give five events, since the wheel makes none. "buttons" is what is held after
    // the report (1 left, 2 right), "pressed" only what has just gone down: right down while left
    // is held gives 1 + 2 = 3 and pressed 2. A final "m" is a release, so left up leaves 2. In the
    // last report "#" is 35 - 32 = 3, all released, and "!" is 33 - 32 = 1.
    const std::vector<Expected> expected = {
        {10, 18, 1, 1}, {11, 18, 1, 0}, {11, 18, 3, 2}, {11, 18, 2, 0}, {1, 1, 0, 0},
    };
    ASSERT_EQ(events.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].kind, TerminalEvent::Kind::Mouse);
        EXPECT_EQ(events[i].column, expected[i].column);
        EXPECT_EQ(events[i].row, expected[i].row);
        EXPECT_EQ(events[i].buttons, expected[i].buttons);
        EXPECT_EQ(events[i].pressed, expected[i].pressed);
    }
}

}  // namespace
