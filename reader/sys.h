// The reader's only door to the machine: the text screen and the video
// BIOS, the VGA ports, the console library's output (a text attribute, a
// cursor, clear and delete line), DOS standard output, the keyboard, the
// wait, the speaker, DOS files and the exit. Rows and columns count from 1.
#pragma once

#include <cstdint>
#include <string_view>

namespace reader {

constexpr int kScreenRowCount = 25;
constexpr int kScreenColumnCount = 80;
constexpr int kRowBytes = 160;

// ---- Screen and video BIOS.
uint8_t* TextScreen();  // B800:0000
void SetTextMode();     // int 10h AX=0003h
void SetCursorPos(uint8_t row, uint8_t column);
uint8_t CursorRow();
uint16_t CursorShape();  // int 10h AH=03h, CX
void SetCursorShape(uint16_t shape);
void OutPort(uint16_t port, uint8_t value);
uint8_t InPort(uint16_t port);

// ---- The console library's output: direct writes at the cursor in
// TextAttr, a line end moving to the next row and scrolling at the bottom.
extern uint8_t TextAttr;
void ClearScreen();  // blanks in TextAttr, cursor to row 1, column 1
void DeleteLine();   // the rows below the cursor move up, a blank bottom row
void WriteText(std::string_view text);
void WriteLine(std::string_view text);

// ---- DOS standard output, through the console's ANSI driver.
void WriteStdout(std::string_view bytes);

// ---- Keyboard: the console library's ReadKey gives 0 and then the scan
// code for an extended key.
bool KeyPressed();
uint8_t ReadKey();
void FlushKeyboard();

// ---- Time and sound.
void Delay(uint16_t milliseconds);
void ReleaseTimeSlice();  // the idle call of every waiting loop
void Sound(uint16_t hertz);
void NoSound();

// ---- DOS files (int 21h); each answers the DOS error code, 0 on success.
uint16_t FileOpenRead(std::string_view name, uint16_t& handle);
uint16_t FileSeekFromEnd(uint16_t handle, int32_t offset);
uint16_t FileRead(uint16_t handle, void* buffer, uint16_t count, uint16_t& got);
uint16_t FileClose(uint16_t handle);

[[noreturn]] void ExitProgram(int code);

}  // namespace reader
