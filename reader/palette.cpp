// Palette effects through the DAC ports: 3C7h read index, 3C8h write
// index, 3C9h data (red, green, blue per register, the index advancing
// after blue); 3DAh bit 3 is the vertical retrace.
#include "reader/palette.h"

#include "reader/sys.h"

namespace reader {

Palette SavedPalette{};

namespace {

constexpr uint16_t kDacReadIndex = 0x3C7;
constexpr uint16_t kDacWriteIndex = 0x3C8;
constexpr uint16_t kDacData = 0x3C9;
constexpr uint16_t kInputStatus = 0x3DA;
constexpr uint8_t kRetraceBit = 0x08;

// Every value scaled by level / range, computed afresh from the palette.
void WriteScaled(const Palette& palette, int level, int range) {
    Palette work = palette;
    for (uint8_t& value : work) value = static_cast<uint8_t>(value * level / range);
    WritePalette(work);
}

}  // namespace

void WaitRetrace() {
    while ((InPort(kInputStatus) & kRetraceBit) != 0) {
    }
    while ((InPort(kInputStatus) & kRetraceBit) == 0) {
    }
}

void BlackPalette() {
    for (int i = 0; i < 256; ++i) {
        OutPort(kDacWriteIndex, static_cast<uint8_t>(i));
        OutPort(kDacData, 0);
        OutPort(kDacData, 0);
        OutPort(kDacData, 0);
    }
}

void ReadPalette(Palette& palette) {
    OutPort(kDacReadIndex, 0);
    for (uint8_t& value : palette) value = InPort(kDacData);
}

void WritePalette(const Palette& palette) {
    OutPort(kDacWriteIndex, 0);
    WaitRetrace();
    for (uint8_t value : palette) OutPort(kDacData, value);
}

void FadeOut(const Palette& palette) {
    for (int level = 63; level >= 0; --level) WriteScaled(palette, level, 63);
}

void FadeIn(const Palette& palette) {
    for (int level = 0; level <= 100; ++level) WriteScaled(palette, level, 100);
}

}  // namespace reader
