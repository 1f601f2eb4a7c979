// Where the renderer's results go, filled in by the viewer above it when
// PX starts: the finished lines of a picture rendered into the scrollback,
// the window's scroll when it draws straight onto the screen, the cells it
// draws in a preview mode, and the colour toggles the user presses while a
// picture is drawn.
#pragma once

#include <array>
#include <cstdint>

namespace px {

struct RenderSeamTable {
    // A picture rendered into the scrollback: opened, its lines in order,
    // closed. A line is the 80 cells of one window row, true attributes.
    void (*OpenLines)() = nullptr;
    void (*FinishedLine)(const uint8_t* line) = nullptr;
    void (*CloseLines)() = nullptr;
    // Drawn straight onto the screen: the window moves up one line.
    void (*WindowScrolled)() = nullptr;
    // A preview mode: the cell at a render-window offset is drawn; a pair of
    // attribute and shade character met for the first time takes DAC
    // register n for its blend.
    void (*PreviewCell)(uint8_t c, uint8_t attribute, uint16_t renderPos) = nullptr;
    void (*NewShade)(uint8_t n, uint8_t attribute, uint8_t c) = nullptr;
    void (*ToggleAscii)() = nullptr;
    void (*ToggleGrey)() = nullptr;
    void (*ToggleIce)() = nullptr;
};
extern RenderSeamTable RenderSeam;

}  // namespace px
