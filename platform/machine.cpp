// The machine as a whole: power-on, the attached front-end, the program's
// exit, the clock (virtual or real), the idle service and the event trace.
#include "platform/machine.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "platform/internal.h"
#include "platform/vga.h"

namespace pc {
namespace {

MachineConfig gConfig;
Host* gHost = nullptr;
TraceSink gTraceSink;
TimeWatch gTimeWatch;

uint64_t gVirtualNow_us = 0;

class SteadyClock : public RealClock {
public:
    void Restart() override { start_ = std::chrono::steady_clock::now(); }
    uint64_t Now() override {
        const auto elapsed = std::chrono::steady_clock::now() - start_;
        return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
    }
    void SleepUntil(uint64_t microseconds) override {
        std::this_thread::sleep_until(start_ + std::chrono::microseconds(microseconds));
    }

private:
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

SteadyClock gSteadyClock;
RealClock* gRealClock = &gSteadyClock;

constexpr uint64_t kIdleStep_us = 1000;
// The longest real-time sleep between two looks of the host at its input.
constexpr uint64_t kRealSleepSlice_us = 4000;

// Real time: what the front-end took of the program's time since the last
// wait, and how late that wait woke; the next wait is shorter by as much.
// Bounded: enough for a slow window's picture between two waits, not so
// much that a stall of the whole process is made up by a rush.
uint64_t gOwed_us = 0;
constexpr uint64_t kMostOwed_us = 50'000;

// Real time: how far the display's clock is behind the clock.
uint64_t gDisplayLag_us = 0;
constexpr uint64_t kMostDisplayLag_us = 100'000;

void LagDisplay(uint64_t microseconds) {
    gDisplayLag_us = std::min(kMostDisplayLag_us, gDisplayLag_us + microseconds);
}

// Whether time was let pass since the last idle call, and what the idle
// call in progress found.
bool gWaitedSinceIdle = false;
bool gIdleAfterWait = false;

void Owe(uint64_t microseconds) { gOwed_us = std::min(kMostOwed_us, gOwed_us + microseconds); }

}  // namespace

namespace internal {

void ResetClock(const MachineConfig&) {
    gVirtualNow_us = 0;
    gRealClock->Restart();
    gOwed_us = 0;
    gDisplayLag_us = 0;
    gWaitedSinceIdle = false;
    gIdleAfterWait = false;
}

void PollHost() {
    if (gHost == nullptr) return;
    if (gConfig.virtualTime) {
        gHost->Poll();
        return;
    }
    const uint64_t entered = NowMicroseconds();
    gHost->Poll();
    Owe(NowMicroseconds() - entered);
}

}  // namespace internal

void ResetMachine(const MachineConfig& config) {
    gConfig = config;
    internal::ResetClock(gConfig);
    internal::ResetVideo();
    internal::ResetKeyboard();
    internal::ResetMouse(gConfig);
    internal::ResetSpeaker();
    internal::ResetDos(gConfig);
    internal::ResetConsole();
}

const MachineConfig& Config() { return gConfig; }

void AttachHost(Host* host) { gHost = host; }
Host* AttachedHost() { return gHost; }

void Terminate(int code) {
    vga::FlushDacPortTrace();
    Trace("exit " + std::to_string(code));
    throw ProgramExit{code};
}

const std::vector<std::string>& CommandLine() { return gConfig.commandLine; }

void UseRealClock(RealClock* clock) { gRealClock = clock != nullptr ? clock : &gSteadyClock; }

uint64_t NowMicroseconds() {
    if (gConfig.virtualTime) return gVirtualNow_us;
    return gRealClock->Now();
}

void AdvanceTo(uint64_t microseconds) {
    if (gConfig.virtualTime) {
        if (microseconds > gVirtualNow_us) {
            if (gTimeWatch) gTimeWatch(gVirtualNow_us, microseconds);
            gVirtualNow_us = microseconds;
            gWaitedSinceIdle = true;
        }
        return;
    }
    if (gTimeWatch) {
        const uint64_t now = NowMicroseconds();
        if (now < microseconds) gTimeWatch(now, microseconds);
    }
    for (uint64_t now = NowMicroseconds(); now < microseconds; now = NowMicroseconds()) {
        gWaitedSinceIdle = true;
        const uint64_t until = std::min(microseconds, now + kRealSleepSlice_us);
        gRealClock->SleepUntil(until);
        if (gHost != nullptr) gHost->Poll();
    }
}

void WaitFrom(uint64_t from_us, uint64_t span_us) {
    if (gConfig.virtualTime) {
        AdvanceTo(from_us + span_us);
        return;
    }
    if (span_us == 0) return;
    gWaitedSinceIdle = true;
    const uint64_t taken = std::min(gOwed_us, span_us);
    gOwed_us -= taken;
    const uint64_t end = from_us + span_us - taken;
    AdvanceTo(end);
    const uint64_t woke = NowMicroseconds();
    if (woke > end) Owe(woke - end);
}

uint64_t DisplayNow() {
    if (gConfig.virtualTime) return gVirtualNow_us;
    return gRealClock->Now() - gDisplayLag_us;
}

void AdvanceDisplayTo(uint64_t display_us) {
    if (gConfig.virtualTime) {
        AdvanceTo(display_us);
        return;
    }
    const uint64_t now = DisplayNow();
    if (display_us <= now) return;
    // The lag is taken off the sleep: the display's clock catches up.
    const uint64_t span = display_us - now;
    const uint64_t taken = std::min(gDisplayLag_us, span);
    gDisplayLag_us -= taken;
    const uint64_t end = NowMicroseconds() + span - taken;
    gWaitedSinceIdle = true;
    AdvanceTo(end);
    const uint64_t woke = NowMicroseconds();
    if (woke > end) LagDisplay(woke - end);
}

void PresentDisplay() {
    if (gHost == nullptr) return;
    if (gConfig.virtualTime) {
        gHost->Present();
        return;
    }
    const uint64_t entered = NowMicroseconds();
    gHost->Present();
    LagDisplay(NowMicroseconds() - entered);
}

void Idle() {
    if (gHost == nullptr) {
        // Without a front-end, waiting for input must still let time pass.
        AdvanceTo(NowMicroseconds() + kIdleStep_us);
        return;
    }
    gIdleAfterWait = gWaitedSinceIdle;
    const uint64_t entered = NowMicroseconds();
    gHost->Idle();
    gWaitedSinceIdle = false;
    if (gConfig.virtualTime) return;
    // A real-time front-end sleeps in its Idle while the program waits for
    // input: the screen stood as it is for that time.
    if (gTimeWatch) {
        const uint64_t now = NowMicroseconds();
        if (now > entered) gTimeWatch(entered, now);
    }
    // An idle call between waits is the front-end's overhead; one that
    // slept ends any run of waits, and nothing is owed to the next.
    if (gIdleAfterWait) {
        Owe(NowMicroseconds() - entered);
    } else {
        gOwed_us = 0;
    }
}

bool IdleAfterWait() { return gIdleAfterWait; }

void SetTimeWatch(TimeWatch watch) { gTimeWatch = std::move(watch); }

void SetTraceSink(TraceSink sink) { gTraceSink = std::move(sink); }

void Trace(std::string_view text) { TraceAt(NowMicroseconds(), text); }

void TraceAt(uint64_t microseconds, std::string_view text) {
    if (gTraceSink) gTraceSink(microseconds, text);
}

bool TraceEnabled() { return static_cast<bool>(gTraceSink); }

}  // namespace pc
