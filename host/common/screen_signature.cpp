/*
 * Flattens what the picture depends on into a string of bytes, so that two moments can be
 * compared. VisitScreen fixes the order and sizes of the parts, and both taking and checking a
 * signature go through it, so the two cannot drift apart. ScreenChanges holds the signature last
 * drawn and a second buffer, and swaps them when a picture is due.
 */
#include "host/common/screen_signature.h"

#include <array>
#include <cstring>

#include "host/common/real_time.h"
#include "platform/video.h"

namespace host {
namespace {


// The parts of the state, in order, each handed to visit(bytes, count).
template <typename Visit>
void VisitScreen(uint64_t now, Visit&& visit) {
    const uint8_t mode = pc::VideoMode();
    const bool text = pc::IsTextMode(mode);
    const uint16_t cursorShape = pc::VideoCursorShape();
    // The last byte holds the blink phase in bit 0 and the cursor phase in bit 1, each only while
    // it can show; otherwise a phase change would make an unchanged picture look new.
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
    visit(registers.data(), registers.size());
    std::array<uint8_t, 768> dac{};
    pc::ReadDac(dac);
    visit(dac.data(), dac.size());
    std::array<uint8_t, 16> palette{};
    for (int colour = 0; colour < 16; ++colour) palette[colour] = pc::AttributePaletteRegister(colour);
    visit(palette.data(), palette.size());
    if (text) {
        // 80 cells of 2 bytes a row: 25 rows are 4000 bytes.
        visit(pc::TextMemory(), static_cast<std::size_t>(pc::VideoTextRows()) * 160);
        // The font's glyphs in use (a piece's own font may be loaded).
        visit(pc::VideoTextFont(), static_cast<std::size_t>(256) * (pc::VideoTextRows() == 50 ? 8 : 16));
    } else if (mode == 0x0D) {
        for (int plane = 0; plane < 4; ++plane) visit(pc::Plane(plane), 8000);
    } else {
        visit(pc::GraphicsMemory(), 64000);
    }
}

}  // namespace

// The attribute bytes of four cells at a time.
bool SomethingBlinks() {
    if (!pc::VideoBlinkEnabled() || !pc::IsTextMode(pc::VideoMode())) return false;
    const uint8_t* text = pc::TextMemory();
    const std::size_t bytes = static_cast<std::size_t>(pc::VideoTextRows()) * 160;
    for (std::size_t at = 0; at < bytes; at += 8) {
        uint64_t word = 0;
        std::memcpy(&word, text + at, 8);
        // On a little-endian host the mask picks bit 7 of bytes 1, 3, 5 and 7, the four
        // attributes.
        if (word & 0x8000800080008000u) return true;
    }
    return false;
}

void TakeScreenSignature(std::vector<uint8_t>& signature, uint64_t now) {
    signature.clear();
    VisitScreen(now, [&](const uint8_t* bytes, std::size_t count) {
        signature.insert(signature.end(), bytes, bytes + count);
    });
}

bool ScreenSignatureHolds(const std::vector<uint8_t>& signature, uint64_t now) {
    std::size_t at = 0;
    bool same = true;
    VisitScreen(now, [&](const uint8_t* bytes, std::size_t count) {
        // The size is tested before memcmp, so a shorter signature is not read past its end.
        same = same && at + count <= signature.size() && std::memcmp(signature.data() + at, bytes, count) == 0;
        at += count;
    });
    // A signature with bytes left over does not match either.
    return same && at == signature.size();
}

bool ScreenChanges::PictureDue(uint64_t now_us) {
    TakeScreenSignature(taken_, now_us);
    // exposed_ starts true, so the first call asks for a picture.
    if (!exposed_ && taken_ == shown_) return false;
    exposed_ = false;
    shown_.swap(taken_);
    return true;
}

}  // namespace host
