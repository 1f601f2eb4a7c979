// Video BIOS, VGA registers and the colour text buffer, as PX uses them.
#include <algorithm>
#include <cstring>

#include "platform/video.h"
#include "px/sys/services.h"
#include "px/sys/service_addresses.h"

namespace px {

namespace {

// Turns PX's screen calls into video BIOS calls, port accesses and direct writes to text memory.
// Rows and columns arrive counted from 1 and are lowered by 1 for the BIOS or for a byte offset. A
// text cell is two bytes, the character and then its attribute, so a row of 80 takes 160. The
// functions that read the render buffer fetch its address from ServiceAddresses() at each call and
// do nothing, or answer false, while it is null.
constexpr uint16_t kTextAreaBytes = 8000;  // 80 x 50 cells
constexpr uint16_t kRowBytes = 160;
constexpr uint16_t kWideRowBytes = 320;
constexpr uint16_t kRenderBufferBytes = 32000;
constexpr uint16_t kStatusPort = 0x3DA;
constexpr uint8_t kRetraceBit = 0x08;

}  // namespace

// Null until GetFont8Address has been called.
const uint8_t* Font8Address = nullptr;

uint8_t* TextScreen() { return pc::TextMemory(); }
uint8_t* GraphicsScreen() { return pc::GraphicsMemory(); }

void WritePlanes(uint16_t offset, const uint8_t* source, uint16_t count) {
    pc::WritePlanes(offset, source, count);
}

void ClearTextScreen() {
    // FillWords counts words, hence the halving: 4000 cells. The low byte 0x20 lands first as the
    // blank, then 0x07 as its attribute.
    FillWords(TextScreen(), kTextAreaBytes / 2, 0x0720);
    pc::VideoSetCursorPos(0, 0);
}

void SetCursorPos(uint8_t row, uint8_t column) {
    // Row and column must be at least 1, since 0 would wrap to 255.
    pc::VideoSetCursorPos(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(column - 1));
}

uint8_t WhereColumn() { return static_cast<uint8_t>(pc::VideoCursorColumn() + 1); }
uint8_t WhereRow() { return static_cast<uint8_t>(pc::VideoCursorRow() + 1); }

void HideCursor() { pc::VideoSetCursorShape(0x2000); }
void NormalCursor() { pc::VideoSetCursorShape(0x0607); }

void ScrollWindowUp(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right) {
    pc::VideoScrollUp(1, 0x07, static_cast<uint8_t>(top - 1), static_cast<uint8_t>(left - 1),
                      static_cast<uint8_t>(bottom - 1), static_cast<uint8_t>(right - 1));
}

void SetVideoMode(uint8_t mode) { pc::VideoSetMode(mode); }
void Select400Lines() { pc::VideoSelect400Lines(); }
void LoadRomFont8x16() { pc::VideoLoadRomFont8x16(); }
void LoadRomFont8x8() { pc::VideoLoadRomFont8x8(); }
void LoadUserFont(const uint8_t* glyphs, uint8_t height) { pc::VideoLoadUserFont(glyphs, 256, 0, height); }

void SetDacRegister(uint16_t index, uint8_t red, uint8_t green, uint8_t blue) {
    pc::VideoSetDacRegister(index, red, green, blue);
}
void GetDacBlock(uint16_t first, uint16_t count, uint8_t* rgb) {
    pc::VideoGetDacBlock(first, count, rgb);
}
void SetDacPalette(const uint8_t* rgb768) { pc::VideoSetDacBlock(0, 256, rgb768); }
void SetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb) {
    pc::VideoSetDacBlock(first, count, rgb);
}
void GreyConvertDac(uint16_t first, uint16_t count) { pc::VideoGreyConvert(first, count); }

// BL = 0 gives bright backgrounds, BL = 1 blinking.
void SetBrightBackground(bool on) { pc::VideoSetBlink(!on); }

void GetFont8Address() { Font8Address = pc::VideoFont8Address(); }

// Waits for a retrace to begin, then for it to end. A call made during a retrace passes the first
// loop at once and returns when that one ends.
void WaitRetraceEnd() {
    while ((pc::InPort(kStatusPort) & kRetraceBit) == 0) {
    }
    while ((pc::InPort(kStatusPort) & kRetraceBit) != 0) {
    }
}

void SetPlaneMask(uint8_t mask) {
    // The index port must select register 2, the plane mask, before the data port is written.
    pc::OutPort(0x3C4, 2);
    pc::OutPort(0x3C5, mask);
}

void PaintAttributes(uint8_t row, uint8_t column, uint8_t attribute, uint16_t count,
                     uint8_t vertical) {
    uint8_t* screen = TextScreen();
    // The final 1 skips the character byte: row 2, column 3 gives 160 + 4 + 1 = 165. A horizontal
    // run steps by one cell and carries on into the next row; a vertical one steps by a whole row.
    uint32_t offset = (row - 1u) * kRowBytes + (column - 1u) * 2u + 1u;
    uint32_t step = vertical == 0 ? 2u : kRowBytes;
    for (uint16_t i = 0; i < count && offset < pc::kTextMemoryBytes; ++i, offset += step) {
        screen[offset] = attribute;
    }
}

namespace {

// Only character bytes count, so a row of coloured blanks is still blank, while a 0 byte is not.
bool RowIsSpaces(const uint8_t* row) {
    for (int c = 0; c < 80; ++c) {
        if (row[c * 2] != 0x20) return false;
    }
    return true;
}

}  // namespace

bool IsScreenRowBlank(uint8_t row) {
    if (row == 0) return false;
    uint32_t offset = (row - 1u) * kRowBytes;
    if (offset + kRowBytes > pc::kTextMemoryBytes) return false;
    return RowIsSpaces(TextScreen() + offset);
}

bool IsBufferRowBlank(uint16_t row) {
    uint8_t* buffer = ServiceAddresses().renderBuffer;
    if (buffer == nullptr || row == 0) return false;
    uint32_t offset = (row - 1u) * kRowBytes;
    // The buffer holds 200 rows of 160 bytes; row 201 and beyond answer false, as row 0 does.
    if (offset + kRowBytes > kRenderBufferBytes) return false;
    return RowIsSpaces(buffer + offset);
}

// Shows an 80-column window of a 160-column picture. An even byteOffset keeps characters and
// attributes in step: 40 starts at column 21, and screen row 1 (from 0) then copies from byte 360
// to byte 160. lastRow is included, so 24 copies 25 rows.
void CopyWideRows(uint16_t byteOffset, uint16_t lastRow) {
    const uint8_t* buffer = ServiceAddresses().renderBuffer;
    if (buffer == nullptr) return;
    uint8_t* screen = TextScreen();
    for (uint32_t r = 0; r <= lastRow; ++r) {
        uint32_t from = byteOffset + r * kWideRowBytes;
        uint32_t to = r * kRowBytes;
        if (from + kRowBytes > kRenderBufferBytes || to + kRowBytes > pc::kTextMemoryBytes) break;
        std::memcpy(screen + to, buffer + from, kRowBytes);
    }
}

}  // namespace px
