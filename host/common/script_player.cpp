#include "host/common/script_player.h"

#include <algorithm>
#include <cstdio>

#include "host/common/dumps.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"

namespace host {
namespace {

constexpr uint64_t kIdleStepMicroseconds = 1000;
// A program that looks at the input this many times in a row without
// idling or letting time pass spins; from then on each look lets a little
// time pass.
constexpr uint32_t kSpinPolls = 1000;
constexpr uint64_t kPollStepMicroseconds = 100;

}  // namespace

ScriptPlayer::ScriptPlayer(std::vector<ScriptEvent> events, std::string programName,
                           ScriptEnd atEnd)
    : queue_(events.begin(), events.end()), programName_(std::move(programName)), atEnd_(atEnd) {}

uint64_t ScriptPlayer::HeadDue() const {
    return lastDeliveryMicroseconds_ + queue_.front().delayMicroseconds;
}

std::optional<uint64_t> ScriptPlayer::NextDue() const {
    if (queue_.empty()) return std::nullopt;
    return HeadDue();
}

ScriptPlayer::Delivery ScriptPlayer::DeliverHead() {
    const ScriptEvent& event = queue_.front();
    Delivery delivery = Delivery::Passed;
    switch (event.kind) {
        case EventKind::Key:
            if (!pc::KeyboardPush(event.key)) return Delivery::Blocked;
            delivery = Delivery::Input;
            break;
        case EventKind::Click:
            pc::MouseHostMoveTo(event.x, event.y);
            pc::MouseHostClick(event.button);
            delivery = Delivery::Input;
            break;
        case EventKind::Snap: {
            std::string error;
            if (!WriteDump(event.path, error)) {
                std::fprintf(stderr, "%s: %s\n", programName_.c_str(), error.c_str());
            }
            break;
        }
        case EventKind::Pause:
            break;
    }
    lastDeliveryMicroseconds_ = pc::NowMicroseconds();
    queue_.pop_front();
    return delivery;
}

void ScriptPlayer::EndScript() {
    std::fprintf(stderr, "script ended\n");
    pc::Trace("script ended");
    throw ScriptEnded{};
}

void ScriptPlayer::Idle() {
    // A waiting loop that lets time pass itself (a delay between two looks
    // at the keyboard) is not slowed down further; one that only idles lets
    // 1 ms pass per call. On real time the clock runs by itself.
    uint64_t entered = pc::NowMicroseconds();
    bool advanced = (idledBefore_ && entered > lastIdleMicroseconds_) || !pc::Config().virtualTime;
    idledBefore_ = true;
    lastIdleMicroseconds_ = entered;
    spinPolls_ = 0;
    IdleStep(advanced);
    lastIdleMicroseconds_ = pc::NowMicroseconds();
}

void ScriptPlayer::IdleStep(bool advanced) {
    while (true) {
        if (queue_.empty()) {
            if (atEnd_ == ScriptEnd::KeepRunning) return;
            EndScript();
        }
        uint64_t due = HeadDue();
        uint64_t now = pc::NowMicroseconds();
        if (due > now) {
            if (advanced) return;
            pc::AdvanceTo(std::min(due, now + kIdleStepMicroseconds));
            advanced = true;
            if (due > pc::NowMicroseconds()) return;
        }
        Delivery delivery = DeliverHead();
        if (delivery == Delivery::Blocked && !advanced) {
            // The program waits while its keyboard buffer is full: let time
            // pass, so that waiting loops that count it still end.
            pc::AdvanceTo(pc::NowMicroseconds() + kIdleStepMicroseconds);
        }
        if (delivery != Delivery::Passed) return;
    }
}

void ScriptPlayer::Poll() {
    const uint64_t entered = pc::NowMicroseconds();
    if (entered != lastPollMicroseconds_) spinPolls_ = 0;
    while (!queue_.empty() && queue_.front().urgent && HeadDue() <= pc::NowMicroseconds()) {
        if (DeliverHead() != Delivery::Passed) {
            spinPolls_ = 0;
            lastPollMicroseconds_ = pc::NowMicroseconds();
            return;
        }
    }
    // A loop that only polls would otherwise keep virtual time standing, and
    // no scripted time would fall due.
    if (pc::Config().virtualTime && !queue_.empty() && ++spinPolls_ > kSpinPolls) {
        const uint64_t due = HeadDue();
        const uint64_t now = pc::NowMicroseconds();
        if (due > now) pc::AdvanceTo(std::min(due, now + kPollStepMicroseconds));
    }
    lastPollMicroseconds_ = pc::NowMicroseconds();
}

}  // namespace host
