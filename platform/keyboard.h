// The keyboard BIOS (int 16h): a buffer of 15 keys, each a 16-bit value
// with the scan code in the high byte and the character in the low byte
// (0 for extended keys such as the arrows and function keys).
#pragma once

#include <cstdint>

namespace pc {

constexpr int kKeyBufferSize = 15;

// AH=01h: whether a key is waiting (nothing is removed). Polls the host.
bool KeyAvailable();
// AH=01h: the waiting key without removing it; 0 when none.
uint16_t KeyPeek();
// AH=00h: removes and returns the next key, waiting (and idling) for one.
uint16_t KeyRead();

// The host's side: a key typed. Dropped (with a beep on a real PC) when the
// buffer already holds 15 keys; returns whether it was stored.
bool KeyboardPush(uint16_t key);
void KeyboardClear();

// Scan codes and key values of the keys the scripts and front-ends know.
namespace key {
constexpr uint16_t Enter = 0x1C0D;
constexpr uint16_t Escape = 0x011B;
constexpr uint16_t Space = 0x3920;
constexpr uint16_t Backspace = 0x0E08;
constexpr uint16_t Tab = 0x0F09;
constexpr uint16_t Up = 0x4800;
constexpr uint16_t Down = 0x5000;
constexpr uint16_t Left = 0x4B00;
constexpr uint16_t Right = 0x4D00;
constexpr uint16_t Home = 0x4700;
constexpr uint16_t End = 0x4F00;
constexpr uint16_t PageUp = 0x4900;
constexpr uint16_t PageDown = 0x5100;
constexpr uint16_t F1 = 0x3B00;  // F1..F10: 3Bh..44h
// Alt-A..Alt-Z and the key value of a typed character.
uint16_t Alt(char letter);
uint16_t Character(uint8_t c);
uint16_t Function(int n);  // 1..10
}  // namespace key

}  // namespace pc
