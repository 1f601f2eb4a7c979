/*
 * Packs what the picture depends on into one byte vector, so that comparing two vectors tells
 * whether to redraw. PictureDue takes a fresh signature, compares it with the last one drawn and
 * swaps the two when a picture is due.
 */
#include "host/common/screen_signature.h"

#include <array>

#include "host/common/real_time.h"
#include "platform/video.h"

namespace host {
namespace {

bool IsTextMode(uint8_t mode) { return mode <= 0x03 || mode == 0x07; }

// Whether a visible character blinks: only then does the blink phase change
// the picture.
bool SomethingBlinks() {
    if (!pc::VideoBlinkEnabled()) return false;
    const uint8_t* text = pc::TextMemory();
    const int cells = pc::VideoTextRows() * 80;
    // Every second byte is an attribute, and its bit 7 asks for blinking.
    for (int cell = 0; cell < cells; ++cell) {
        if (text[cell * 2 + 1] & 0x80) return true;
    }
    return false;
}

void Append(std::vector<uint8_t>& out, const uint8_t* bytes, std::size_t count) {
    out.insert(out.end(), bytes, bytes + count);
}

}  // namespace

void TakeScreenSignature(std::vector<uint8_t>& signature, uint64_t now) {
    signature.clear();
    const uint8_t mode = pc::VideoMode();
    const bool text = IsTextMode(mode);
    const uint16_t cursorShape = pc::VideoCursorShape();
    // The last byte holds the blink phase in bit 0 and the cursor phase in bit 1. Each stays 0
    // while nothing on screen follows it, so a still picture does not look changed at every phase.
    const std::array<uint8_t, 9> registers = {
        mode,
        static_cast<uint8_t>(pc::VideoTextRows()),
        pc::VideoBlinkEnabled(),
        pc::VideoCursorVisible(),
        pc::VideoCursorRow(),
        pc::VideoCursorColumn(),
        static_cast<uint8_t>(cursorShape >> 8),
        static_cast<uint8_t>(cursorShape),
        static_cast<uint8_t>((text && SomethingBlinks() && BlinkPhaseOn(now)) |
                             (text && pc::VideoCursorVisible() && CursorPhaseOn(now)) << 1),
    };
    Append(signature, registers.data(), registers.size());
    std::array<uint8_t, 768> dac{};
    pc::ReadDac(dac);
    Append(signature, dac.data(), dac.size());
    for (int colour = 0; colour < 16; ++colour) signature.push_back(pc::AttributePaletteRegister(colour));
    if (text) {
        Append(signature, pc::TextMemory(), static_cast<std::size_t>(pc::VideoTextRows()) * 160);
    } else if (mode == 0x0D) {
        // Four planes of 8000 bytes, one bit a pixel in each, make up 320x200.
        for (int plane = 0; plane < 4; ++plane) Append(signature, pc::Plane(plane), 8000);
    } else {
        Append(signature, pc::GraphicsMemory(), 64000);
    }
}

bool ScreenChanges::PictureDue(uint64_t now_us) {
    TakeScreenSignature(taken_, now_us);
    if (!exposed_ && taken_ == shown_) return false;
    exposed_ = false;
    // Swapping keeps both buffers allocated for the next call.
    shown_.swap(taken_);
    return true;
}

}  // namespace host
