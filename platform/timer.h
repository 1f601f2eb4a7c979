// The BIOS wait (int 15h, AH=86h) and the PC speaker (timer channel 2 at
// ports 42h/43h and the gate at port 61h, offered here as a tone service).
#pragma once

#include <cstdint>

namespace pc {

// Waits the given number of microseconds. Traced as "wait <us>".
void WaitMicroseconds(uint32_t microseconds);

// Speaker on at the given frequency, and off. A tone is traced when it ends
// as "beep <hz> <length-us>", stamped with the moment it started.
void SpeakerOn(uint16_t hertz);
void SpeakerOff();

}  // namespace pc
