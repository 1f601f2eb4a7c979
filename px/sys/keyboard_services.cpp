// Keyboard BIOS, BIOS wait, speaker, the idle call, and the two setting
// cycles that work on registered addresses.
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "px/sys/service_addresses.h"
#include "px/sys/services.h"

namespace px {

ServiceAddressRecord& ServiceAddresses() {
    static ServiceAddressRecord addresses;
    return addresses;
}

void RegisterServiceAddresses(uint8_t* renderBuffer, uint16_t* speed, uint16_t* displayMode,
                              uint8_t* memoryError) {
    ServiceAddresses() = {renderBuffer, speed, displayMode, memoryError};
}

bool KeyPressed() { return pc::KeyAvailable(); }

uint16_t ReadKey() {
    while (!KeyPressed()) ReleaseTimeSlice();
    uint16_t value = pc::KeyRead();
    uint8_t character = static_cast<uint8_t>(value & 0xFF);
    if (character != 0) return character;
    return static_cast<uint16_t>(value & 0xFF00);
}

void WaitMicroseconds(uint32_t microseconds) { pc::WaitMicroseconds(microseconds); }
void Sound(uint16_t hertz) { pc::SpeakerOn(hertz); }
void NoSound() { pc::SpeakerOff(); }
namespace {
uint32_t IdleCallCount = 0;
}  // namespace

uint32_t IdleCalls() { return IdleCallCount; }

void ReleaseTimeSlice() {
    ++IdleCallCount;
    pc::Idle();
}
[[noreturn]] void Halt(uint8_t exitCode) { pc::Terminate(exitCode); }

void CycleDisplayMode() {
    uint16_t* mode = ServiceAddresses().displayMode;
    if (mode == nullptr) return;
    switch (*mode) {
        case 0x8025: *mode = 0x8050; break;
        case 0x8050: *mode = 0x3225; break;
        case 0x3225: *mode = 0x3250; break;
        case 0x3250: *mode = 0x8025; break;
        default: *mode = 0x8050; break;
    }
}

void CycleSpeed() {
    uint16_t* speed = ServiceAddresses().speed;
    if (speed == nullptr) return;
    switch (*speed) {
        case 0: *speed = 14400; break;
        case 14400: *speed = 9600; break;
        case 9600: *speed = 2400; break;
        case 2400: *speed = 1200; break;
        case 1200: *speed = 0; break;
        default: *speed = 14400; break;
    }
}

}  // namespace px
