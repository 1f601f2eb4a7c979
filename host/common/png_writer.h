// Writing 24-bit RGB pictures, and pictures of a few palette colours, as
// PNG files.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace host {

// rgb holds width * height pixels of three bytes, rows from the top.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb);

// A picture of at most 256 palette colours (paletteRgb: colours entries of
// red, green, blue), produced a row at a time: fillRow(y, row) puts the
// palette index of each of the width pixels of row y into row, one byte
// each. Pictures of up to 16 colours are stored at four bits a pixel.
// fillRow may be called for a row more than once, from several threads at
// once: it must only read what it shares.
bool WritePalettePng(const std::string& path, int width, int height, const uint8_t* paletteRgb,
                     int colours, const std::function<void(int y, uint8_t* row)>& fillRow);

}  // namespace host
