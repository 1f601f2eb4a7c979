// What the platform asks of an interactive front-end: the speaker's tones,
// and looks at the input while a real-time wait sleeps.
#include <gtest/gtest.h>

#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/timer.h"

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

}  // namespace
