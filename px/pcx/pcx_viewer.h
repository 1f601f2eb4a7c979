// The PCX viewer: checks the 128-byte header, refuses what it cannot show
// with a message, and decodes a run-length encoded 320x200 image row by row
// straight onto the screen, in mode 0Dh with the header's 16 colours or in
// mode 13h with the 256-colour palette at the end of the file; then a beep,
// a key, and the browser's text mode again.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "px/sys/text.h"

namespace px {

// The header fields, as read from the first 128 bytes (little-endian words).
struct PcxHeaderRecord {
    uint8_t Manufacturer = 0;
    uint8_t Version = 0;
    uint8_t Encoding = 0;
    uint8_t BitsPerPixel = 0;
    uint16_t XMin = 0;
    uint16_t YMin = 0;
    uint16_t XMax = 0;
    uint16_t YMax = 0;
    uint16_t HorizontalResolution = 0;
    uint16_t VerticalResolution = 0;
    // 16 x (red, green, blue)
    std::array<uint8_t, 48> Palette{};
    uint8_t Planes = 0;
    uint16_t BytesPerLine = 0;
    uint16_t PaletteInfo = 0;
};
extern PcxHeaderRecord PcxHeader;

// The row being assembled. A row longer than this keeps its first 320 bytes.
constexpr uint16_t kPcxRowBytes = 320;
extern std::array<uint8_t, kPcxRowBytes> PcxRow;

void ViewPcxFile(const PathText& path);
// Why the last image was not shown (the message the viewer gave), empty
// when it was or when nothing was said (a file that cannot be opened).
extern std::string_view PcxRefusal;
// Reads the first block of the open input file; true (with PcxHeader
// filled in) when at least 128 bytes came.
bool ReadPcxHeader();
// Copies PcxRow to screen row y in the mode of the image being shown.
void ShowPcxRow(uint16_t y);
void PcxErrorBox(std::string_view message);

}  // namespace px
