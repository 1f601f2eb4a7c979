// The key codes of the browser: the character code when the keyboard BIOS
// returns one, else the scan code times 256; 0 stands for a left click.
#pragma once

#include <cstdint>

namespace px {

enum class Key : uint16_t {
    Click = 0x0000,
    Backspace = 0x0008,
    Enter = 0x000D,
    Escape = 0x001B,
    Space = 0x0020,
    UpperA = 0x0041,
    UpperG = 0x0047,
    UpperI = 0x0049,
    LowerA = 0x0061,
    LowerG = 0x0067,
    LowerI = 0x0069,
    AltD = 0x2000,
    AltC = 0x2E00,
    AltM = 0x3200,
    F1 = 0x3B00,
    F2 = 0x3C00,
    F3 = 0x3D00,
    F4 = 0x3E00,
    F5 = 0x3F00,
    F6 = 0x4000,
    F7 = 0x4100,
    Home = 0x4700,
    Up = 0x4800,
    Left = 0x4B00,
    Right = 0x4D00,
    End = 0x4F00,
    Down = 0x5000,
};

constexpr uint16_t KeyValue(Key key) { return static_cast<uint16_t>(key); }
constexpr Key KeyOf(uint16_t code) { return static_cast<Key>(code); }

}  // namespace px
