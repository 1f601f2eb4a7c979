// Where the picture goes in a window or a canvas: the 4:3 shape of a CRT (640x400
// text and 320x200 graphics alike fill the tube), as large as fits,
// centred, black bars on the sides or above and below.
#pragma once

#include <cstdint>

namespace host {

struct PictureRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

PictureRect FitPicture(int outputWidth, int outputHeight);

// The mouse driver's position (640 x 200 virtual screen) of a point of the
// window; points outside the picture go to its nearest edge.
void WindowPointToMouse(const PictureRect& picture, int x, int y, uint16_t& mouseX, uint16_t& mouseY);

}  // namespace host
