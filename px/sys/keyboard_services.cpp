// Keyboard BIOS, BIOS wait, speaker, the idle call, and the two setting
// cycles that work on registered addresses.
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "px/sys/service_addresses.h"
#include "px/sys/services.h"

namespace px {

// Passes keyboard, timer, speaker and exit calls to the platform and holds the addresses
// registered for other services. ReadKey idles through ReleaseTimeSlice until a key waits.
ServiceAddressRecord& ServiceAddresses() {
    static ServiceAddressRecord addresses;
    return addresses;
}

void RegisterServiceAddresses(uint8_t* renderBuffer, uint8_t* memoryError) {
    ServiceAddresses() = {renderBuffer, memoryError};
}

bool KeyPressed() { return pc::KeyAvailable(); }

uint16_t ReadKey() {
    while (!KeyPressed()) ReleaseTimeSlice();
    uint16_t value = pc::KeyRead();
    uint8_t character = static_cast<uint8_t>(value & 0xFF);
    if (character != 0) return character;
    // A key with no character keeps its scan code in the high byte: F1 comes back as 0x3B00, so it
    // cannot be taken for a character.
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
    // The mouse code compares this count to decide whether to read the driver again.
    ++IdleCallCount;
    pc::Idle();
}
[[noreturn]] void Halt(uint8_t exitCode) { pc::Terminate(exitCode); }

}  // namespace px
