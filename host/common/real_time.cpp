/*
 * Works out how long a front-end may sleep and passes Idle and Poll on to the script player unless
 * it is already running.
 */
#include "host/common/real_time.h"

#include <algorithm>

namespace host {
namespace {

struct Entered {
    // Clearing the flag in the destructor keeps type-ahead usable when the player throws.
    explicit Entered(bool& flag) : flag_(flag) { flag_ = true; }
    ~Entered() { flag_ = false; }
    bool& flag_;
};

}  // namespace

uint64_t IdleWakeTime(uint64_t now_us, std::optional<uint64_t> typeAheadDue_us) {
    // Strictly after now: 20000 gives 14286 + 14286 = 28572.
    const uint64_t nextFrame = now_us - now_us % kFrame_us + kFrame_us;
    if (typeAheadDue_us && *typeAheadDue_us < nextFrame) return std::max(now_us, *typeAheadDue_us);
    return nextFrame;
}

int MillisecondsUntil(uint64_t now_us, uint64_t then_us) {
    if (then_us <= now_us) return 0;
    return static_cast<int>((then_us - now_us + 999) / 1000);
}

void TypeAhead::Idle() {
    if (inPlayer_ || player_.EventsLeft() == 0) return;
    Entered entered(inPlayer_);
    player_.Idle();
}

void TypeAhead::Poll() {
    if (inPlayer_ || player_.EventsLeft() == 0) return;
    Entered entered(inPlayer_);
    player_.Poll();
}

}  // namespace host
