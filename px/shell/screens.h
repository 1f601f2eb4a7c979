// The built-in text-mode pictures of PX, copied whole into the text buffer.
#pragma once

#include <array>
#include <cstdint>

namespace px {

constexpr uint16_t kExitScreenBytes = 2720;  // 17 rows of 80 cells

// The picture left on the screen when the program ends.
extern const std::array<uint8_t, kExitScreenBytes> ExitScreen;

// Copies ExitScreen to the top 17 rows of the text screen.
void ShowExitScreen();

}  // namespace px
