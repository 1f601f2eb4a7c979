// The PC speaker: timer channel 2 (ports 42h/43h) sets the tone, bits 0-1
// of port 61h gate it to the speaker. Offered as on/off at a frequency;
// each tone is traced when it ends as "beep <hz> <length-us>", stamped
// with the moment it started.
#include <string>

#include "platform/internal.h"
#include "platform/machine.h"
#include "platform/timer.h"

namespace pc {
namespace {

bool gOn = false;
uint16_t gHertz = 0;
uint64_t gStart_us = 0;

}  // namespace

namespace internal {

void ResetSpeaker() {
    gOn = false;
    gHertz = 0;
    gStart_us = 0;
}

}  // namespace internal

void SpeakerOn(uint16_t hertz) {
    if (gOn && hertz == gHertz) return;
    SpeakerOff();
    gOn = true;
    gHertz = hertz;
    gStart_us = NowMicroseconds();
    if (Host* host = AttachedHost()) host->Tone(hertz);
}

void SpeakerOff() {
    if (!gOn) return;
    gOn = false;
    if (Host* host = AttachedHost()) host->Tone(0);
    const uint64_t length = NowMicroseconds() - gStart_us;
    TraceAt(gStart_us, "beep " + std::to_string(gHertz) + " " + std::to_string(length));
}

}  // namespace pc
