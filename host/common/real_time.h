// What the interactive front-ends share: the display's rates, the end of a
// program closed from outside, and the key script played as type-ahead.
#pragma once

#include <cstdint>
#include <optional>

#include "host/common/script_player.h"
#include "platform/vga.h"

namespace host {

// The VGA's 70 Hz frame; blinking characters change about 1.9 times a
// second, the cursor twice as fast.
using pc::vga::kFrame_us;
// Each blink phase lasts 4/15 s, 266,667 us.
constexpr uint16_t kBlinkPhaseNumerator = 4;
constexpr uint16_t kBlinkPhaseDenominator = 15;
constexpr uint64_t kBlinkHalfPeriod_us =
    (1'000'000 * kBlinkPhaseNumerator + kBlinkPhaseDenominator / 2) / kBlinkPhaseDenominator;
constexpr uint64_t kCursorHalfPeriod_us = 133'333;

// Screens are redrawn at most this often, a little more than once per frame
// so that a program that shows one picture per retrace gets every one.
constexpr uint64_t kRedrawInterval_us = 11'000;

inline bool BlinkPhaseOn(uint64_t now_us) { return (now_us / kBlinkHalfPeriod_us) % 2 == 0; }
inline bool CursorPhaseOn(uint64_t now_us) { return (now_us / kCursorHalfPeriod_us) % 2 == 0; }

// Until when an idle call that sleeps may sleep: the next event a front-end
// sees without the program, the start of the next frame (the retrace, the
// blink and cursor phases) or the next type-ahead event, whichever comes
// first. Input ends the sleep sooner. An idle call of a program that keeps
// its own time (pc::IdleAfterWait) does not sleep at all.
uint64_t IdleWakeTime(uint64_t now_us, std::optional<uint64_t> typeAheadDue_us);
// The whole milliseconds from now to then, rounded up; 0 when then is past.
int MillisecondsUntil(uint64_t now_us, uint64_t then_us);

// Thrown from a front-end's Idle or Poll when the user closed the window or
// interrupted the program; Run ends with the status.
struct HostClosed {
    int status = 130;
};

// The key script as type-ahead on real time: its events are delivered when
// due, and once it is used up the user carries on.
class TypeAhead {
public:
    explicit TypeAhead(ScriptPlayer& player) : player_(player) {}

    void Idle();
    void Poll();
    std::optional<uint64_t> NextDue() const { return player_.NextDue(); }

private:
    ScriptPlayer& player_;
    // The player lets time pass in Idle, and the platform polls the host
    // while time passes; the player is not entered twice.
    bool inPlayer_ = false;
};

}  // namespace host
