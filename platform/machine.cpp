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

uint64_t gVirtualNow_us = 0;
std::chrono::steady_clock::time_point gRealStart = std::chrono::steady_clock::now();

constexpr uint64_t kIdleStep_us = 1000;
// The longest real-time sleep between two looks of the host at its input.
constexpr uint64_t kRealSleepSlice_us = 4000;

}  // namespace

namespace internal {

void ResetClock(const MachineConfig&) {
    gVirtualNow_us = 0;
    gRealStart = std::chrono::steady_clock::now();
}

void PollHost() {
    if (gHost != nullptr) gHost->Poll();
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

uint64_t NowMicroseconds() {
    if (gConfig.virtualTime) return gVirtualNow_us;
    const auto elapsed = std::chrono::steady_clock::now() - gRealStart;
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(elapsed).count());
}

void AdvanceTo(uint64_t microseconds) {
    if (gConfig.virtualTime) {
        if (microseconds > gVirtualNow_us) gVirtualNow_us = microseconds;
        return;
    }
    for (uint64_t now = NowMicroseconds(); now < microseconds; now = NowMicroseconds()) {
        const uint64_t until = std::min(microseconds, now + kRealSleepSlice_us);
        std::this_thread::sleep_until(gRealStart + std::chrono::microseconds(until));
        if (gHost != nullptr) gHost->Poll();
    }
}

void Idle() {
    if (gHost != nullptr) {
        gHost->Idle();
        return;
    }
    // Without a front-end, waiting for input must still let time pass.
    AdvanceTo(NowMicroseconds() + kIdleStep_us);
}

void SetTraceSink(TraceSink sink) { gTraceSink = std::move(sink); }

void Trace(std::string_view text) { TraceAt(NowMicroseconds(), text); }

void TraceAt(uint64_t microseconds, std::string_view text) {
    if (gTraceSink) gTraceSink(microseconds, text);
}

bool TraceEnabled() { return static_cast<bool>(gTraceSink); }

}  // namespace pc
