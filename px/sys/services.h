// The service layer over the video BIOS, the VGA registers, the text buffer,
// the keyboard BIOS, the BIOS wait, the mouse driver, memory moves and fills,
// DOS memory blocks and the current directory. Every other part of PX calls
// these by name; only this layer reaches the platform.
#pragma once

#include <cstdint>
#include <string_view>

#include "px/sys/text.h"

namespace px {

// ---- Registered at start-up: the addresses the services below work on.
void RegisterServiceAddresses(uint8_t* renderBuffer, uint8_t* memoryError);

// ---- Screen memory.
constexpr uint32_t kTextScreenBytes = 32768;
uint8_t* TextScreen();      // B800:0000
uint8_t* GraphicsScreen();  // A000:0000 (mode 13h)
void WritePlanes(uint16_t offset, const uint8_t* source, uint16_t count);  // mode 0Dh

// ---- Video and screen (rows and columns from 1 unless said otherwise).
void ClearTextScreen();
void SetCursorPos(uint8_t row, uint8_t column);
uint8_t WhereColumn();
uint8_t WhereRow();
void HideCursor();
void NormalCursor();
void ScrollWindowUp(uint8_t top, uint8_t left, uint8_t bottom, uint8_t right);
void SetVideoMode(uint8_t mode);  // int 10h AH=00h
void Select400Lines();            // int 10h AX=1202h BL=30h
void LoadRomFont8x16();           // int 10h AX=1114h
void LoadRomFont8x8();            // int 10h AX=1112h
void LoadUserFont(const uint8_t* glyphs, uint8_t height);  // int 10h AX=1110h, 256 characters
void SetDacRegister(uint16_t index, uint8_t red, uint8_t green, uint8_t blue);
void GetDacBlock(uint16_t first, uint16_t count, uint8_t* rgb);
void SetDacPalette(const uint8_t* rgb768);
void SetDacBlock(uint16_t first, uint16_t count, const uint8_t* rgb);
void GreyConvertDac(uint16_t first, uint16_t count);  // int 10h AX=101Bh
void SetBrightBackground(bool on);
void GetFont8Address();
extern const uint8_t* Font8Address;
void WaitRetraceEnd();
void SetPlaneMask(uint8_t mask);
void PaintAttributes(uint8_t row, uint8_t column, uint8_t attribute, uint16_t count,
                     uint8_t vertical);
bool IsScreenRowBlank(uint8_t row);
bool IsBufferRowBlank(uint16_t row);
void CopyWideRows(uint16_t byteOffset, uint16_t lastRow);

// ---- Keyboard, timing, sound.
bool KeyPressed();
uint16_t ReadKey();  // character code, or scan code x 256 for extended keys
void WaitMicroseconds(uint32_t microseconds);
void Sound(uint16_t hertz);
void NoSound();
void ReleaseTimeSlice();  // the idle call of every waiting loop
[[noreturn]] void Halt(uint8_t exitCode);  // ends the program with that exit code

// ---- DOS standard output: the console driver, at the cursor.
void WriteStandardOutput(std::string_view bytes);

// ---- Mouse.
extern bool MousePresent;
extern uint8_t MouseButtonCount;
void MouseReset();
void MouseShow();
void MouseHide();
uint16_t MouseX();
uint16_t MouseY();
void MouseSetPos(uint16_t y, uint16_t x);
bool LeftButtonDown();
bool RightButtonDown();
bool MiddleButtonDown();
void WaitButtonsReleased();
void WaitMiddleRightReleased();
void WaitRightReleased();

// ---- Memory routines.
void MoveBytes(const void* source, void* target, uint16_t count);
void MoveBytesBack(const void* lastSource, void* lastTarget, uint16_t count);
void FillBytes(void* target, uint16_t count, uint8_t value);
void FillWords(void* target, uint16_t count, uint16_t value);
void FillAlternate(void* target, uint16_t count, uint8_t value);
void GatherAlternate(const void* source, void* target, uint16_t count);
void SpreadAlternate(const void* source, void* target, uint16_t count);
uint16_t FindByte(const void* buffer, uint8_t value, uint16_t count);

// ---- DOS memory and the current directory.
void AllocBlock(uint16_t kilobytes, uint16_t& segment);
void FreeBlock(uint16_t segment);
uint8_t* BlockPointer(uint16_t segment);
void GetCurrentDir(Text<80>& directory);

// ---- The command line (split at blanks, each argument cut to 255) and the
// DOS clock.
uint16_t ParamCount();
LineText ParamStr(uint16_t index);  // 1-based
void GetDate(uint16_t& year, uint8_t& month, uint8_t& day);
void GetTime(uint8_t& hour, uint8_t& minute);

}  // namespace px
