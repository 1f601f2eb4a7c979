// What the video blocks of the platform (video memory, BIOS, DAC, attribute
// controller, sequencer, status register, display) need of each other.
// Nothing outside platform/ includes this file.
#pragma once

#include <array>
#include <cstdint>

namespace pc::vga {

// Video memory (video_memory.cpp).
void ClearMemoryForMode(uint8_t mode);
void ClearAllMemory();

// Sequencer (vga_seq.cpp).
void ResetSequencer();
uint8_t MapMask();
void SequencerWriteIndex(uint8_t index);
uint8_t SequencerReadIndex();
void SequencerWriteData(uint8_t value);
uint8_t SequencerReadData();

// DAC (vga_dac.cpp).
void LoadDefaultDac(uint8_t mode);
const std::array<uint8_t, 768>& DacRegisters();
void DacWriteAddress(uint8_t index);
void DacReadAddress(uint8_t index);
uint8_t DacWriteAddressValue();
// 0 after a write address was set, 3 after a read address.
uint8_t DacState();
void DacWriteData(uint8_t value);
uint8_t DacReadData();
// Reports the run of port writes in progress, if any, to the trace.
void FlushDacPortTrace();

// Attribute controller (vga_attr.cpp).
void LoadDefaultAttributes(uint8_t mode);
void ResetBlink();

// Input status 1 (vga_status.cpp).
// The display's frame at 70 Hz, of which the last 1000 us are the retrace.
constexpr uint64_t kFrame_us = 14286;

uint8_t ReadInputStatus1();

// Fonts (fonts.cpp).
const uint8_t* Font8x8();

}  // namespace pc::vga
