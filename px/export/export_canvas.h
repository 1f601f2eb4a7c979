// Writing a screen of cells of any width, palette and font (an XBin, ADF,
// IDF or Tundra piece, a BIN or ANSI piece laid out as its SAUCE record
// says) as raw cells or as a picture.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/video.h"
#include "px/formats/art_formats.h"

namespace px {

// The cells, columns * 2 bytes a line.
bool WriteCanvasCells(const std::string& path, const ArtCanvas& canvas);

// The picture: fontHeight rows a line, 8 or 9 dots a cell, the canvas's
// palette (standardColours, 8-bit red, green, blue, when it has none) or
// its exact colours. legacyAspect stretches it to the height a 4:3 screen
// shows (six rows for every five).
// blink: when the canvas's bit 7 blinks (no iCE colours) and a cell has it,
// the picture is animated: its blinking characters shown, then hidden in
// the part they cover, each phase as long as the VGA's (blinking is then
// set); otherwise the still picture.
bool WriteCanvasPicture(const std::string& path, const ArtCanvas& canvas, pc::CellWidth cellWidth,
                        bool legacyAspect, const std::array<uint8_t, 48>& standardColours, bool blink = false,
                        bool* blinking = nullptr);

}  // namespace px
