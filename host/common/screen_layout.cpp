/*
 * Places a 4:3 picture in an output area and maps a point of that area back to mouse coordinates.
 */
#include "host/common/screen_layout.h"

#include <algorithm>

namespace host {

PictureRect FitPicture(int outputWidth, int outputHeight) {
    PictureRect picture;
    if (outputWidth <= 0 || outputHeight <= 0) return picture;
    // Cross-multiplied test for an output wider than 4:3: 1920x1080 gives 5760 > 4320, so the
    // picture is 1440x1080 with x = 240.
    if (outputWidth * 3 > outputHeight * 4) {
        picture.height = outputHeight;
        picture.width = outputHeight * 4 / 3;
    } else {
        picture.width = outputWidth;
        picture.height = outputWidth * 3 / 4;
    }
    picture.x = (outputWidth - picture.width) / 2;
    picture.y = (outputHeight - picture.height) / 2;
    return picture;
}

void WindowPointToMouse(const PictureRect& picture, int x, int y, uint16_t& mouseX, uint16_t& mouseY) {
    if (picture.width <= 0 || picture.height <= 0) return;
    const int px = std::clamp(x - picture.x, 0, picture.width - 1);
    const int py = std::clamp(y - picture.y, 0, picture.height - 1);
    // The clamp to width - 1 keeps this at 639 or less: 1439 * 640 / 1440.
    mouseX = static_cast<uint16_t>(px * 640 / picture.width);
    mouseY = static_cast<uint16_t>(py * 200 / picture.height);
}

}  // namespace host
