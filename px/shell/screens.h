// The built-in text-mode pictures of PX, copied whole into the text buffer.
#pragma once

#include <array>
#include <cstdint>

namespace px {

constexpr uint16_t kExitScreenBytes = 2720;  // 17 rows of 80 cells
constexpr uint16_t kScreenBytes = 4000;      // 25 rows of 80 cells

// The browser screen and the key list, drawn over the whole text screen.
extern const std::array<uint8_t, kScreenBytes> MainScreen;
extern const std::array<uint8_t, kScreenBytes> HelpScreen;
// The snapshot of the live browser screen; zero bytes until the first save.
extern std::array<uint8_t, kScreenBytes> SaveArea;

void SaveSnapshot();
void RestoreSnapshot();
void ShowMainScreen();
void ShowHelpScreen();
// F1: the key list until a key or a mouse button.
void ShowHelp();

// The picture left on the screen when the program ends.
extern const std::array<uint8_t, kExitScreenBytes> ExitScreen;

// Copies ExitScreen to the top 17 rows of the text screen.
void ShowExitScreen();

}  // namespace px
