// What the platform asks of an interactive front-end: the speaker's tones,
// looks at the input while a real-time wait sleeps, waits that keep true
// time whatever the front-end takes, and how long an idle call may sleep.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "host/common/real_time.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

class RecordingHost : public pc::Host {
public:
    void Idle() override {}
    void Poll() override {
        ++polls;
        // A key typed during the wait reaches the buffer.
        if (polls == 1) pc::KeyboardPush(pc::key::Enter);
    }
    void Tone(uint16_t hertz) override { tones.push_back(hertz); }

    int polls = 0;
    std::vector<uint16_t> tones;
};

class FrontendRealTime : public ::testing::Test {
protected:
    void TearDown() override { pc::AttachHost(nullptr); }
};

TEST_F(FrontendRealTime, SpeakerTonesReachTheHost) {
    pc::ResetMachine(pc::MachineConfig{});
    RecordingHost host;
    pc::AttachHost(&host);
    pc::SpeakerOn(440);
    pc::SpeakerOn(440);
    pc::SpeakerOn(880);
    pc::SpeakerOff();
    pc::SpeakerOff();
    EXPECT_EQ(host.tones, (std::vector<uint16_t>{440, 0, 880, 0}));
}

TEST_F(FrontendRealTime, ARealTimeWaitLooksAtTheInputWhileItSleeps) {
    pc::MachineConfig config;
    config.virtualTime = false;
    pc::ResetMachine(config);
    RecordingHost host;
    pc::AttachHost(&host);
    pc::WaitMicroseconds(20'000);
    EXPECT_GE(host.polls, 1);
    EXPECT_EQ(pc::KeyRead(), pc::key::Enter);
}

TEST_F(FrontendRealTime, AVirtualWaitDoesNotPoll) {
    pc::ResetMachine(pc::MachineConfig{});
    RecordingHost host;
    pc::AttachHost(&host);
    pc::WaitMicroseconds(20'000);
    EXPECT_EQ(host.polls, 0);
    EXPECT_EQ(pc::NowMicroseconds(), 20'000u);
}

// Real time as the test sets it: each sleep wakes `late` us after its
// moment, and the front-end's calls move it by what they cost.
class FakeClock : public pc::RealClock {
public:
    void Restart() override { now = 0; }
    uint64_t Now() override { return now; }
    void SleepUntil(uint64_t microseconds) override { now = std::max(now, microseconds) + late; }

    uint64_t now = 0;
    uint64_t late = 0;
};

// A front-end that takes time of its own, as a window that draws does,
// and never sleeps; it notes what each idle call was told.
class CostlyHost : public pc::Host {
public:
    CostlyHost(FakeClock* clock, uint64_t idle_us, uint64_t poll_us, uint64_t present_us)
        : clock_(clock), idle_us_(idle_us), poll_us_(poll_us), present_us_(present_us) {}
    void Idle() override {
        idleAfterWait.push_back(pc::IdleAfterWait());
        Take(idle_us_);
    }
    void Poll() override { Take(poll_us_); }
    void Present() override { Take(present_us_); }

    std::vector<bool> idleAfterWait;

private:
    void Take(uint64_t microseconds) {
        if (clock_ != nullptr) clock_->now += microseconds;
    }
    FakeClock* clock_;
    uint64_t idle_us_;
    uint64_t poll_us_;
    uint64_t present_us_;
};

class FrontendRealClock : public FrontendRealTime {
protected:
    void SetUp() override {
        pc::UseRealClock(&clock);
        pc::MachineConfig config;
        config.virtualTime = false;
        pc::ResetMachine(config);
    }
    void TearDown() override {
        pc::UseRealClock(nullptr);
        FrontendRealTime::TearDown();
    }
    FakeClock clock;
};

// The reader's title: a look at the keyboard, an idle call and a wait of
// 1 ms, 200 times; and PX at 2400 bps: 100 characters of 4166 us each,
// the screen shown before each. However long the front-end takes, and
// however late each sleep wakes, the run lasts what its waits add up to,
// give or take the front-end's first look and the last wake-up.
TEST_F(FrontendRealClock, RunsOfShortWaitsKeepTrueTime) {
    clock.late = 80;
    CostlyHost title(&clock, 150, 100, 100);
    pc::AttachHost(&title);
    for (int pass = 0; pass < 200; ++pass) {
        pc::KeyAvailable();
        pc::Idle();
        pc::WaitMicroseconds(1000);
    }
    EXPECT_GE(clock.now, 200'000u);
    EXPECT_LE(clock.now, 200'500u);

    pc::ResetMachine(pc::Config());
    CostlyHost modem(&clock, 0, 50, 700);
    pc::AttachHost(&modem);
    for (int character = 0; character < 100; ++character) {
        pc::KeyAvailable();
        pc::WaitMicroseconds(4166);
    }
    EXPECT_GE(clock.now, 416'600u);
    EXPECT_LE(clock.now, 417'000u);
}

// A sleep that wakes a second late (the process was stopped) is made up
// by at most 50 ms of shorter waits, not by a rush; an idle
// call that sleeps ends the run of waits, and nothing more is made up.
TEST_F(FrontendRealClock, AStallIsMadeUpBy50MillisecondsAtMost) {
    CostlyHost host(&clock, 0, 0, 0);
    pc::AttachHost(&host);
    clock.late = 1'000'000;
    pc::WaitMicroseconds(1000);
    clock.late = 0;
    uint64_t start = clock.now;
    for (int pass = 0; pass < 80; ++pass) pc::WaitMicroseconds(1000);
    EXPECT_EQ(clock.now - start, 80'000u - 50'000u);

    clock.late = 1'000'000;
    pc::WaitMicroseconds(1000);
    clock.late = 0;
    pc::Idle();
    pc::Idle();
    start = clock.now;
    pc::WaitMicroseconds(1000);
    EXPECT_EQ(clock.now - start, 1000u);
}

// A window that takes 20 ms to show every other frame (more than a whole
// frame each time): a program that counts 140 retraces, as a fade does,
// still takes 140 frames of 1/70 s, give or take the last picture, and
// sees every retrace; with no picture cost at all the same.
TEST_F(FrontendRealClock, TheRetraceKeeps70HzHoweverLongAPictureTakes) {
    class SlowWindow : public pc::Host {
    public:
        explicit SlowWindow(FakeClock& clock) : clock_(clock) {}
        void Idle() override {}
        void Poll() override {}
        void Present() override {
            if (++presents % 2 == 0) clock_.now += 20'000;
        }
        int presents = 0;

    private:
        FakeClock& clock_;
    };
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow);
        pc::ResetMachine(pc::Config());
        SlowWindow window(clock);
        CostlyHost quick(&clock, 0, 0, 0);
        if (slow) pc::AttachHost(&window);
        else pc::AttachHost(&quick);
        // In step with the retrace first, as a program's first wait puts it.
        while (!(pc::InPort(0x3DA) & 8)) {
        }
        const uint64_t start = clock.now;
        for (int frame = 0; frame < 140; ++frame) {
            while (pc::InPort(0x3DA) & 8) {
            }
            while (!(pc::InPort(0x3DA) & 8)) {
            }
        }
        const uint64_t elapsed = clock.now - start;
        EXPECT_GE(elapsed, 139u * 14'286u);
        EXPECT_LE(elapsed, 140u * 14'286u + 20'000u);
        if (slow) {
            EXPECT_EQ(window.presents, 141);
        }
    }
}

// An idle call learns whether the program let time pass since the one
// before: then it must not sleep, the program keeps its own time.
TEST_F(FrontendRealTime, IdleCallsKnowWhetherTheProgramWaitedSinceTheLastOne) {
    pc::ResetMachine(pc::MachineConfig{});
    CostlyHost host(nullptr, 0, 0, 0);
    pc::AttachHost(&host);
    pc::Idle();
    pc::WaitMicroseconds(10);
    pc::Idle();
    pc::Idle();
    pc::WaitMicroseconds(0);
    pc::KeyAvailable();
    pc::Idle();
    pc::InPort(0x3DA);
    pc::Idle();
    EXPECT_EQ(host.idleAfterWait, (std::vector<bool>{false, true, false, false, true}));
}

// An idle call that sleeps wakes at the start of the next frame, or
// sooner when a typed-ahead event falls due.
TEST_F(FrontendRealTime, AnIdleSleepEndsAtTheNextFrameOrTypeAheadEvent) {
    struct Case {
        uint64_t now;
        std::optional<uint64_t> due;
        uint64_t wake;
    };
    const Case cases[] = {
        {0, std::nullopt, 14'286},
        {14'285, std::nullopt, 14'286},
        {14'286, std::nullopt, 28'572},
        {20'000, 25'000, 25'000},
        {20'000, 30'000, 28'572},
        {20'000, 5'000, 20'000},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::IdleWakeTime(c.now, c.due), c.wake) << c.now;
    }
    EXPECT_EQ(host::MillisecondsUntil(1000, 1000), 0);
    EXPECT_EQ(host::MillisecondsUntil(1000, 500), 0);
    EXPECT_EQ(host::MillisecondsUntil(1000, 1001), 1);
    EXPECT_EQ(host::MillisecondsUntil(0, 14'286), 15);
}

}  // namespace
