// The picture of a screen of cells of any width, palette and font, and the
// picture of an image, a pixel row at a time, as every output of a piece
// draws them.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "px/formats/piece.h"

namespace px {

// The pixels of a picture a row at a time.
struct PiecePicture {
    int width = 0;
    int height = 0;
    // At most 256 colours: their 8-bit red, green, blue, and rows of
    // indexes. Empty: more colours than that, and rows of red, green, blue.
    std::vector<uint8_t> colours;
    // Fills row y; it may be called for rows in any order, from several
    // threads at once.
    std::function<void(int y, uint8_t* row)> row;
};

// The first lines of the canvas (all when lines is larger) as the look draws
// them: fontHeight rows a line, 8 or 9 dots a cell, the canvas's palette
// (standardColours, 8-bit red, green, blue, when it has none) or its exact
// colours, stretched to the 4:3 shape for the legacy aspect. An empty
// canvas is one blank line. The canvas must outlive the picture.
// hideBlinking draws the cells of bit 7 as their background alone, as the
// blink phase that is off shows them.
PiecePicture CanvasPicture(const ArtCanvas& canvas, const PieceLook& look,
                           const std::array<uint8_t, 48>& standardColours, uint32_t lines,
                           bool hideBlinking = false);

// The whole picture of the canvas as a PNG file; when the look shows the
// blink phases and cells blink, an animated one: the picture, then the
// rectangle of the blinking cells with them hidden, each phase as long as
// the VGA's (blinking is then set). False with errno set when it cannot be
// written.
bool WriteCanvasPng(const std::string& path, const ArtCanvas& canvas, const PieceLook& look,
                    const std::array<uint8_t, 48>& standardColours, bool& blinking);

// An image of colour indexes as the look stretches it. The image must
// outlive the picture.
PiecePicture ImagePicture(const std::vector<uint8_t>& image, int width, int height,
                          const std::vector<uint8_t>& colours, bool legacyAspect);

// The picture as a PNG file; false with errno set when it cannot be
// written.
bool WritePicturePng(const std::string& path, const PiecePicture& picture);

// Every pixel of the picture as red, green, blue, rows from the top.
std::vector<uint8_t> PictureRgb(const PiecePicture& picture);

}  // namespace px
