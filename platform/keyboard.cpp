// The keyboard BIOS, int 16h: the type-ahead buffer of 15 keys (the BIOS's
// 16-word ring keeps one slot free), each a word of scan code and
// character. A key typed into a full buffer is dropped.
#include "platform/keyboard.h"

#include <array>
#include <cctype>

#include "platform/internal.h"
#include "platform/machine.h"

namespace pc {
namespace {

std::array<uint16_t, kKeyBufferSize> gBuffer{};
int gHead = 0;
int gCount = 0;

// Scan codes of the US keyboard for the printable ASCII characters 20h-7Eh.
constexpr std::array<uint8_t, 95> kScanOfCharacter = {
    0x39, 0x02, 0x28, 0x04, 0x05, 0x06, 0x08, 0x28,  //  !"#$%&'
    0x0A, 0x0B, 0x09, 0x0D, 0x33, 0x0C, 0x34, 0x35,  // ()*+,-./
    0x0B, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,  // 01234567
    0x09, 0x0A, 0x27, 0x27, 0x33, 0x0D, 0x34, 0x35,  // 89:;<=>?
    0x03, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // @ABCDEFG
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // HIJKLMNO
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // PQRSTUVW
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x07, 0x0C,  // XYZ[\]^_
    0x29, 0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22,  // `abcdefg
    0x23, 0x17, 0x24, 0x25, 0x26, 0x32, 0x31, 0x18,  // hijklmno
    0x19, 0x10, 0x13, 0x1F, 0x14, 0x16, 0x2F, 0x11,  // pqrstuvw
    0x2D, 0x15, 0x2C, 0x1A, 0x2B, 0x1B, 0x29,        // xyz{|}~
};

}  // namespace

namespace internal {

void ResetKeyboard() { KeyboardClear(); }

}  // namespace internal

bool KeyAvailable() {
    internal::PollHost();
    return gCount > 0;
}

uint16_t KeyPeek() { return KeyAvailable() ? gBuffer[gHead] : 0; }

uint16_t KeyRead() {
    while (!KeyAvailable()) Idle();
    const uint16_t key = gBuffer[gHead];
    gHead = (gHead + 1) % kKeyBufferSize;
    --gCount;
    return key;
}

bool KeyboardPush(uint16_t key) {
    if (gCount == kKeyBufferSize) return false;
    gBuffer[(gHead + gCount) % kKeyBufferSize] = key;
    ++gCount;
    return true;
}

void KeyboardClear() {
    gHead = 0;
    gCount = 0;
}

namespace key {

uint16_t Alt(char letter) {
    const unsigned char upper = static_cast<unsigned char>(std::toupper(static_cast<unsigned char>(letter)));
    if (upper < 'A' || upper > 'Z') return 0;
    return static_cast<uint16_t>(kScanOfCharacter[upper - 0x20] << 8);
}

uint16_t Character(uint8_t c) {
    switch (c) {
    case 0x0D: return Enter;
    case 0x1B: return Escape;
    case 0x08: return Backspace;
    case 0x09: return Tab;
    default: break;
    }
    // Control characters come from Ctrl and a letter; characters typed with
    // Alt and the number pad carry no scan code.
    uint8_t scan = 0;
    if (c >= 0x01 && c <= 0x1A) scan = kScanOfCharacter['A' + c - 1 - 0x20];
    if (c >= 0x20 && c <= 0x7E) scan = kScanOfCharacter[c - 0x20];
    return static_cast<uint16_t>(scan << 8 | c);
}

uint16_t Function(int n) {
    if (n < 1 || n > 10) return 0;
    return static_cast<uint16_t>((0x3A + n) << 8);
}

}  // namespace key
}  // namespace pc
