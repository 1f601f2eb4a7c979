// The VGA sequencer: index register at port 3C4h, data at 3C5h. Only the
// map mask (index 2, bits 0-3 = planes 0-3 enabled for CPU writes) has an
// effect; the other registers hold what is written to them.
#include <array>

#include "platform/vga.h"

namespace pc::vga {
namespace {

constexpr uint8_t kMapMaskIndex = 2;
constexpr uint8_t kRegisterCount = 5;

uint8_t gIndex = 0;
std::array<uint8_t, 8> gRegisters{};

}  // namespace

void ResetSequencer() {
    gIndex = 0;
    gRegisters.fill(0);
    gRegisters[kMapMaskIndex] = 0x0F;
}

uint8_t MapMask() { return gRegisters[kMapMaskIndex] & 0x0F; }

void SequencerWriteIndex(uint8_t index) { gIndex = index & 0x07; }
uint8_t SequencerReadIndex() { return gIndex; }

void SequencerWriteData(uint8_t value) {
    if (gIndex < kRegisterCount) gRegisters[gIndex] = value;
}

uint8_t SequencerReadData() { return gIndex < kRegisterCount ? gRegisters[gIndex] : 0xFF; }

}  // namespace pc::vga
