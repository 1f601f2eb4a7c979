// Choosing the front-end on the command line, and the key script as
// type-ahead that leaves the program running once it is used up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/common/options.h"
#include "host/common/script.h"
#include "host/common/script_player.h"
#include "platform/keyboard.h"
#include "platform/machine.h"

namespace {

struct Parsed {
    bool ok = false;
    std::string error;
    host::Options options;
};

// The program's name goes in front before any pointer is taken, since the insertion can move the
// strings. The arguments are a copy, so they are writable and live through the call. The closing
// null pointer is not counted in the argument count.
Parsed Parse(std::vector<std::string> args) {
    args.insert(args.begin(), "px");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    Parsed parsed;
    parsed.ok = host::ParseOptions(static_cast<int>(args.size()), argv.data(), parsed.options, parsed.error);
    return parsed;
}

TEST(FrontendSelection, FrontEndOptions) {
    using host::FrontEnd;
    struct Case {
        std::vector<std::string> args;
        FrontEnd frontEnd;
        bool headless;
    };
    // Naming the same front-end twice is allowed, and what follows "--" is no longer read as an
    // option, so the last case stays Automatic.
    const Case cases[] = {
        {{}, FrontEnd::Automatic, false},
        {{"--window"}, FrontEnd::Window, false},
        {{"--terminal", "--no-mouse"}, FrontEnd::Terminal, false},
        {{"--headless"}, FrontEnd::Headless, true},
        {{"--window", "--window"}, FrontEnd::Window, false},
        {{"--", "--window"}, FrontEnd::Automatic, false},
    };
    for (const Case& c : cases) {
        const Parsed parsed = Parse(c.args);
        ASSERT_TRUE(parsed.ok) << parsed.error;
        EXPECT_EQ(parsed.options.frontEnd, c.frontEnd) << ::testing::PrintToString(c.args);
        EXPECT_EQ(parsed.options.headless, c.headless) << ::testing::PrintToString(c.args);
    }
    // Two different front-ends are refused, and the message must name the second one.
    const Parsed both = Parse({"--window", "--terminal"});
    EXPECT_FALSE(both.ok);
    EXPECT_NE(both.error.find("--terminal"), std::string::npos) << both.error;
    EXPECT_FALSE(Parse({"--headless", "--window"}).ok);
}

TEST(FrontendSelection, TypeAheadKeepsTheProgramRunningAfterTheLastKey) {
    pc::ResetMachine(pc::MachineConfig{});
    std::vector<host::ScriptEvent> events;
    std::string error;
    ASSERT_TRUE(host::ParseScript("a", events, error)) << error;
    host::ScriptPlayer player(events, "px", host::ScriptEnd::KeepRunning);
    // The player is not attached as the host, so the test calls Idle itself; that call puts the
    // key in the buffer, and KeyRead then finds it there.
    player.Idle();
    EXPECT_EQ(pc::KeyRead(), pc::key::Character('a'));
    // The script is used up by now. KeepRunning makes further idle calls return without adding a
    // key.
    EXPECT_NO_THROW(player.Idle());
    EXPECT_NO_THROW(player.Idle());
    EXPECT_FALSE(pc::KeyAvailable());

    // Without the third argument the end of the script ends the run: an empty script throws at the
    // first idle call.
    host::ScriptPlayer headless({}, "px");
    EXPECT_THROW(headless.Idle(), host::ScriptEnded);
}

}  // namespace
