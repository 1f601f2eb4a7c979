// Plays a key script into the machine: the events in script order, each due
// a given time after the previous one was delivered (the first after time 0).
//
// Idle (the program waits for input) delivers the head when due, at most one
// input event per call (snaps and pauses do not count and are passed in the
// same call); a head not yet due lets the clock run towards it by at most
// 1 ms per call, unless the program let time pass itself since its last
// idle call. Poll (the program looks at keyboard or mouse, busy or not)
// delivers only a due head written with "!". A key that finds the keyboard
// buffer full stays at the head for the next call.
//
// On virtual time a program that spins (more than 1000 polls in a row with
// no idle call and no time let pass between them) lets 100 us pass with
// each further poll, towards the head's due time. On real time the player
// lets no time pass itself: it only delivers what is due.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "host/common/script.h"

namespace host {

// Thrown by Idle when the program waits for input and the script has no
// event left; the host that runs the program ends it with status 124.
struct ScriptEnded {};
constexpr int kScriptEndedStatus = 124;

// What an idle call does once every event has been delivered: end the
// program (headless), or return so that a user at a window or a terminal
// carries on after the typed-ahead script.
enum class ScriptEnd { EndProgram, KeepRunning };

class ScriptPlayer {
public:
    ScriptPlayer(std::vector<ScriptEvent> events, std::string programName,
                 ScriptEnd atEnd = ScriptEnd::EndProgram);

    void Idle();
    void Poll();

    std::size_t EventsLeft() const { return queue_.size(); }
    // When the next event is due; none when every event was delivered.
    std::optional<uint64_t> NextDue() const;

private:
    enum class Delivery { Input, Passed, Blocked };

    void IdleStep(bool advanced);
    uint64_t HeadDue() const;
    Delivery DeliverHead();
    [[noreturn]] void EndScript();

    std::deque<ScriptEvent> queue_;
    std::string programName_;
    ScriptEnd atEnd_ = ScriptEnd::EndProgram;
    uint64_t lastDeliveryMicroseconds_ = 0;
    uint64_t lastIdleMicroseconds_ = 0;
    bool idledBefore_ = false;
    // Polls in a row at one moment, with no idle call between them.
    uint32_t spinPolls_ = 0;
    uint64_t lastPollMicroseconds_ = 0;
};

}  // namespace host
