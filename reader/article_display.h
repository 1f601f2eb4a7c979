// One article: drawn by the console's ANSI driver behind a black palette,
// captured page by page, then shown in the 20-row window under the header
// with the position bar until Enter or Escape.
#pragma once

#include <array>
#include <cstdint>

namespace reader {

constexpr int kCaptureRows = 370;
constexpr int kWindowRows = 20;
extern std::array<uint8_t, kCaptureRows * 160> CaptureBuffer;
extern uint8_t LineCount;
extern uint8_t TopLine;  // 1 to LineCount - 20

void ShowArticle(int number);  // 1 to 13
// Draws the article into CaptureBuffer (the first half of ShowArticle).
void RenderArticle(int number);
void ShowPage();
void DrawPositionBar();
void ResetAnsi();

}  // namespace reader
