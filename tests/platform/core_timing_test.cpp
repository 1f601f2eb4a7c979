// The clock, the retrace bit of port 3DAh, the idle service, the BIOS wait,
// the speaker and the program's exit.
#include "platform/machine.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/platform/core_machine.h"

namespace {

using core_test::CoreMachine;

// Checks what depends on the machine's clock: the retrace bit, idling, waits, beeps and the stamps
// on trace lines. In virtual time a wait or a read of port 3DAh moves the clock itself, so the
// tests can demand exact microseconds. The tests in real time power on again with virtualTime off
// and ask only for a least time passed.
class CoreTiming : public CoreMachine {};

// 70 frames to the second: 1,000,000 / 70, rounded to whole microseconds.
constexpr uint64_t kFrame_us = 14286;

// The usual wait: until a retrace begins, then until it ends.
int WaitRetraceEnd() {
    // The comma counts each read, including the one that ends a loop. A call made during a retrace
    // leaves this loop at its first read and waits only for the end of that retrace.
    int reads = 0;
    while ((++reads, pc::InPort(0x3DA) & 0x08) == 0) {}
    while ((++reads, pc::InPort(0x3DA) & 0x08) != 0) {}
    return reads;
}

TEST_F(CoreTiming, EachRetraceWaitTakesOneFrameOfVirtualTimeAndFewReads) {
    pc::AdvanceTo(5000);
    // Brings the clock into step. The read that finds the bit clear again moves it on to the start
    // of the next retrace, 14286 + 13286 = 27572, and from there each further wait takes exactly
    // one frame.
    WaitRetraceEnd();
    const uint64_t first = pc::NowMicroseconds();
    for (int frame = 1; frame <= 3; ++frame) {
        const int reads = WaitRetraceEnd();
        EXPECT_LE(reads, 4);
        EXPECT_EQ(pc::NowMicroseconds(), first + frame * kFrame_us);
    }
}

TEST_F(CoreTiming, RetraceBitIsSetInTheLastMillisecondOfTheFrame) {
    struct Case {
        uint64_t at_us;
        bool retrace;
        uint64_t after_us;
    };
    // A read answers for the moment it is made, then moves the clock to the bit's next change. At
    // 13285 the bit is clear and the clock goes to 13286; at 13286 it is set and the clock goes to
    // 14286.
    const Case cases[] = {
        {0, false, 13286},
        {13285, false, 13286},
        {13286, true, kFrame_us},
        {kFrame_us - 1, true, kFrame_us},
        {kFrame_us, false, kFrame_us + 13286},
    };
    for (const Case& c : cases) {
        // Each case needs a new clock, as AdvanceTo cannot go back: the third case ends at 14286
        // and the fourth starts at 14285.
        PowerOn(pc::MachineConfig{});
        pc::AdvanceTo(c.at_us);
        EXPECT_EQ((pc::InPort(0x3DA) & 0x08) != 0, c.retrace) << "at " << c.at_us;
        EXPECT_EQ(pc::NowMicroseconds(), c.after_us) << "at " << c.at_us;
    }
}

TEST_F(CoreTiming, RealTimeRetraceWaitSleepsInsteadOfPolling) {
    pc::MachineConfig config;
    config.virtualTime = false;
    PowerOn(config);
    WaitRetraceEnd();
    const uint64_t start = pc::NowMicroseconds();
    // Two waits are measured but only one frame is demanded, which leaves room for the uneven
    // timing of real sleeps. The limit on reads is what rules out a busy loop.
    const int reads = WaitRetraceEnd() + WaitRetraceEnd();
    EXPECT_LE(reads, 12);
    EXPECT_GE(pc::NowMicroseconds() - start, kFrame_us);
}

TEST_F(CoreTiming, VirtualClockNeverGoesBack) {
    pc::AdvanceTo(500);
    pc::AdvanceTo(200);
    EXPECT_EQ(pc::NowMicroseconds(), 500u);
}

TEST_F(CoreTiming, IdleWithoutAHostLetsOneMillisecondPass) {
    pc::Idle();
    pc::Idle();
    EXPECT_EQ(pc::NowMicroseconds(), 2000u);
}

struct CountingHost : pc::Host {
    int idles = 0;
    int polls = 0;
    void Idle() override { ++idles; }
    void Poll() override { ++polls; }
};

TEST_F(CoreTiming, IdleWithAHostCallsItAndLeavesTheClockToIt) {
    // This host never moves the clock, so it must stay at 0; without a host the same call would
    // add 1000.
    CountingHost host;
    pc::AttachHost(&host);
    pc::Idle();
    EXPECT_EQ(host.idles, 1);
    EXPECT_EQ(pc::NowMicroseconds(), 0u);
}

TEST_F(CoreTiming, RealTimeWaitSleeps) {
    pc::MachineConfig config;
    config.virtualTime = false;
    PowerOn(config);
    const uint64_t start = pc::NowMicroseconds();
    pc::WaitMicroseconds(20000);
    EXPECT_GE(pc::NowMicroseconds() - start, 20000u);
}

TEST_F(CoreTiming, WaitAndBeepsAreTracedBeepStampedWithItsStart) {
    pc::WaitMicroseconds(50000);
    // A beep is traced when it ends, since its length is unknown before. Its line therefore
    // follows that of the wait inside it, though both are stamped 50000.
    pc::SpeakerOn(1000);
    pc::WaitMicroseconds(50000);
    pc::SpeakerOff();
    // With no tone sounding, this adds no line.
    pc::SpeakerOff();
    const std::vector<std::string> expected = {"0 wait 50000", "50000 wait 50000",
                                               "50000 beep 1000 50000"};
    EXPECT_EQ(trace, expected);
}

TEST_F(CoreTiming, ChangingTheToneEndsTheOneBefore) {
    pc::SpeakerOn(440);
    pc::AdvanceTo(10);
    // The same frequency again does not start a new tone, so 440 is traced once with its full 30
    // microseconds. The change to 880 ends it, and that tone lasts 35 - 30 = 5.
    pc::SpeakerOn(440);
    pc::AdvanceTo(30);
    pc::SpeakerOn(880);
    pc::AdvanceTo(35);
    pc::SpeakerOff();
    const std::vector<std::string> expected = {"0 beep 440 30", "30 beep 880 5"};
    EXPECT_EQ(trace, expected);
}

TEST_F(CoreTiming, TerminateTracesTheExitAndThrowsTheCode) {
    pc::AdvanceTo(77);
    try {
        pc::Terminate(255);
        // Reached only if Terminate comes back; it has to leave by throwing, after tracing the
        // exit.
        FAIL() << "Terminate returned";
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 255);
    }
    EXPECT_EQ(trace, (std::vector<std::string>{"77 exit 255"}));
}

TEST_F(CoreTiming, PowerOnKeepsTheCommandLine) {
    pc::MachineConfig config;
    config.commandLine = {"*.ANS", "/V"};
    PowerOn(config);
    // The arguments come back as given: "*.ANS" is not expanded into file names.
    EXPECT_EQ(pc::CommandLine(), config.commandLine);
}

}  // namespace
