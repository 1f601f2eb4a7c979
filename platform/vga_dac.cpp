// The VGA DAC: 256 colour registers of three 6-bit components (red, green,
// blue). Port 3C8h sets the write address, port 3C7h the read address;
// port 3C9h then transfers the components in the order red, green, blue,
// and the address advances by one (wrapping at 256) after blue. Writing an
// address restarts at red. The BIOS functions 1010h, 1012h, 1017h and 101Bh
// reach the same registers.
//
// Trace: BIOS loads are traced as "dac <first> <count>". Port writes are
// gathered into runs: a run starts with a write to 3C8h and goes on as long
// as later 3C8h writes name the register right after the last one completed
// (so register-by-register loops stay one run). A run is reported as
// "dac-port <first> <registers>", stamped with its start, when the next run
// starts, at a mode set or at the program's exit; runs that completed no
// register are not reported.
#include <array>
#include <string>

#include "platform/machine.h"
#include "platform/video.h"
#include "platform/vga.h"

namespace pc {
namespace {

using Palette = std::array<uint8_t, 768>;

constexpr std::array<uint8_t, 16> kGreys = {0, 5, 8, 11, 14, 17, 20, 24,
                                            28, 32, 36, 40, 45, 50, 56, 63};
// The five component levels of each of the nine hue series: high, medium
// and low saturation at full, medium and low intensity.
constexpr std::array<std::array<uint8_t, 5>, 9> kHueLevels = {{
    {0, 16, 31, 47, 63}, {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},  {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},   {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
}};
// 24 steps around the colour wheel, blue - magenta - red - yellow - green -
// cyan, as level numbers (red, green, blue).
constexpr std::array<std::array<uint8_t, 3>, 24> kHueWheel = {{
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
    {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
    {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
    {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
}};

// Entry i of the 64 colours of the EGA: bits 2/1/0 are red/green/blue at
// two thirds, bits 5/4/3 add one third.
constexpr void SetEgaEntry(Palette& p, int i) {
    p[i * 3 + 0] = static_cast<uint8_t>(42 * ((i >> 2) & 1) + 21 * ((i >> 5) & 1));
    p[i * 3 + 1] = static_cast<uint8_t>(42 * ((i >> 1) & 1) + 21 * ((i >> 4) & 1));
    p[i * 3 + 2] = static_cast<uint8_t>(42 * (i & 1) + 21 * ((i >> 3) & 1));
}

constexpr Palette MakeMode13Palette() {
    Palette p{};
    // The 16 colours of the text modes: EGA entries 0-5, 20, 7, 56-63.
    constexpr std::array<int, 16> kSixteen = {0, 1, 2, 3, 4, 5, 20, 7,
                                              56, 57, 58, 59, 60, 61, 62, 63};
    Palette ega{};
    for (int i = 0; i < 64; ++i) SetEgaEntry(ega, i);
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) p[i * 3 + c] = ega[kSixteen[i] * 3 + c];
    }
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) p[(16 + i) * 3 + c] = kGreys[i];
    }
    int entry = 32;
    for (const auto& levels : kHueLevels) {
        for (const auto& hue : kHueWheel) {
            for (int c = 0; c < 3; ++c) p[entry * 3 + c] = levels[hue[c]];
            ++entry;
        }
    }
    // 248-255 stay black.
    return p;
}

constexpr Palette MakeTextPalette() {
    Palette p = MakeMode13Palette();
    for (int i = 0; i < 64; ++i) SetEgaEntry(p, i);
    return p;
}

constexpr Palette kMode13Palette = MakeMode13Palette();
constexpr Palette kTextPalette = MakeTextPalette();

Palette gDac{};

uint8_t gWriteAddress = 0;
int gWriteComponent = 0;
uint8_t gReadAddress = 0;
int gReadComponent = 0;
bool gReading = false;

bool gRunOpen = false;
uint8_t gRunFirst = 0;
int gRunRegisters = 0;
uint64_t gRunStart_us = 0;

void StartRun(uint8_t index) {
    if (gRunOpen && gWriteComponent == 0 && index == gRunFirst + gRunRegisters) {
        return;
    }
    vga::FlushDacPortTrace();
    gRunOpen = true;
    gRunFirst = index;
    gRunRegisters = 0;
    gRunStart_us = NowMicroseconds();
}

void TraceBiosLoad(uint16_t first, uint16_t count) {
    if (!TraceEnabled()) return;
    Trace("dac " + std::to_string(first) + " " + std::to_string(count));
}

}  // namespace

void VideoSetDacRegister(uint16_t index, uint8_t red, uint8_t green, uint8_t blue) {
    if (index > 255) return;
    gDac[index * 3 + 0] = red & 0x3F;
    gDac[index * 3 + 1] = green & 0x3F;
    gDac[index * 3 + 2] = blue & 0x3F;
    TraceBiosLoad(index, 1);
}

void VideoSetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb) {
    for (uint16_t i = 0; i < count && first + i < 256; ++i) {
        for (int c = 0; c < 3; ++c) gDac[(first + i) * 3 + c] = rgb[i * 3 + c] & 0x3F;
    }
    TraceBiosLoad(first, count);
}

void VideoGetDacBlock(uint16_t first, uint16_t count, uint8_t* rgb) {
    for (uint16_t i = 0; i < count && first + i < 256; ++i) {
        for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = gDac[(first + i) * 3 + c];
    }
}

void VideoGreyConvert(uint16_t first, uint16_t count) {
    for (uint16_t i = 0; i < count && first + i < 256; ++i) {
        uint8_t* reg = &gDac[(first + i) * 3];
        const int grey = (30 * reg[0] + 59 * reg[1] + 11 * reg[2] + 50) / 100;
        reg[0] = reg[1] = reg[2] = static_cast<uint8_t>(grey);
    }
}

void ReadDac(std::array<uint8_t, 768>& dac) { dac = gDac; }

namespace vga {

void LoadDefaultDac(uint8_t mode) {
    gDac = (mode == 0x03) ? kTextPalette : kMode13Palette;
    gWriteAddress = 0;
    gWriteComponent = 0;
    gReadAddress = 0;
    gReadComponent = 0;
    gReading = false;
    gRunOpen = false;
    gRunRegisters = 0;
}

const std::array<uint8_t, 768>& DacRegisters() { return gDac; }

void DacWriteAddress(uint8_t index) {
    StartRun(index);
    gReading = false;
    gWriteAddress = index;
    gWriteComponent = 0;
}

void DacReadAddress(uint8_t index) {
    gReading = true;
    gReadAddress = index;
    gReadComponent = 0;
}

uint8_t DacWriteAddressValue() { return gWriteAddress; }

uint8_t DacState() { return gReading ? 0x03 : 0x00; }

void DacWriteData(uint8_t value) {
    gDac[gWriteAddress * 3 + gWriteComponent] = value & 0x3F;
    if (++gWriteComponent < 3) return;
    gWriteComponent = 0;
    ++gWriteAddress;
    if (gRunOpen) ++gRunRegisters;
}

uint8_t DacReadData() {
    const uint8_t value = gDac[gReadAddress * 3 + gReadComponent];
    if (++gReadComponent == 3) {
        gReadComponent = 0;
        ++gReadAddress;
    }
    return value;
}

void FlushDacPortTrace() {
    if (gRunOpen && gRunRegisters > 0 && TraceEnabled()) {
        TraceAt(gRunStart_us, "dac-port " + std::to_string(gRunFirst) + " " +
                                  std::to_string(gRunRegisters));
    }
    gRunOpen = false;
    gRunRegisters = 0;
}

}  // namespace vga
}  // namespace pc
