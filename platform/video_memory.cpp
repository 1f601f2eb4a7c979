// Video memory: the colour text buffer at B800:0000 (32 KB, character and
// attribute bytes), the linear graphics buffer at A000:0000 of mode 13h
// (64000 visible bytes; the rest, starting with the row after the last
// visible one, is never shown and reads as colour 0 after a mode set) and
// the four 64 KB planes of mode 0Dh. A CPU write in mode 0Dh reaches every
// plane whose bit is set in the sequencer's map mask (port 3C5h, index 2).
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/video.h"
#include "platform/vga.h"

namespace pc {
namespace {

std::array<uint8_t, kTextMemoryBytes> gText{};
std::array<uint8_t, kGraphicsMemoryBytes> gGraphics{};
std::array<std::array<uint8_t, kPlaneBytes>, 4> gPlanes{};
// Whether the graphics buffer and the planes may have been written since the
// process began. Until then they hold the zeros they started with, and
// clearing them would only bring 320 KB of untouched pages into every start.
bool gGraphicsUsed = false;
bool gPlanesUsed = false;

void ClearGraphics() {
    if (gGraphicsUsed) gGraphics.fill(0);
}

void ClearPlanes() {
    if (!gPlanesUsed) return;
    for (auto& plane : gPlanes) plane.fill(0);
}

void ClearText() {
    for (std::size_t i = 0; i < gText.size(); i += 2) {
        gText[i] = ' ';
        gText[i + 1] = 0x07;
    }
}

}  // namespace

uint8_t* TextMemory() { return gText.data(); }
uint8_t* GraphicsMemory() {
    gGraphicsUsed = true;
    return gGraphics.data();
}

void WritePlanes(uint16_t offset, const uint8_t* source, std::size_t count) {
    // Writes past the end of the 64 KB window are dropped rather than wrapped.
    const std::size_t room = kPlaneBytes - offset;
    const std::size_t n = std::min(count, room);
    const uint8_t mask = vga::MapMask();
    gPlanesUsed = true;
    for (int p = 0; p < 4; ++p) {
        if ((mask & (1u << p)) == 0) continue;
        std::memcpy(gPlanes[p].data() + offset, source, n);
    }
}

const uint8_t* Plane(int index) { return gPlanes[static_cast<std::size_t>(index & 3)].data(); }

namespace vga {

void ClearMemoryForMode(uint8_t mode) {
    switch (mode) {
    case 0x13: ClearGraphics(); break;
    case 0x0D: ClearPlanes(); break;
    default: ClearText(); break;
    }
}

void ClearAllMemory() {
    ClearText();
    ClearGraphics();
    ClearPlanes();
}

}  // namespace vga
}  // namespace pc
