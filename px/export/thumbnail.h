// px --thumbnail SIZE IN OUT: the picture a file manager shows for a piece,
// as a freedesktop thumbnailer asks for it. OUT is a PNG of the first
// screen of the piece's export (px --export): the first 25 lines (50 of an
// 8x8 font) at the piece's width, or a PCX's whole image, scaled down
// (never up) to at most SIZE pixels on its long side, its shape kept. A
// pack's thumbnail is that of its first piece at the root (by name in
// capitals: *.ANS, *.ICE, *.ASC, *.BIN, *.PCX, *.XB, *.ADF, *.IDF, *.TND,
// *.PCB, *.AVT), read out of the pack into memory.
//
// Nothing but OUT is written: no temporary folder, no scratch file, so a
// sandbox that lets it read IN and write OUT is enough. Exit status 0, or 1
// with a message on standard error (nothing is left at OUT then); 2 for bad
// usage.
#pragma once

#include <cstdint>
#include <vector>

#include "px/export/export.h"

namespace px {

// argv[1] is "--thumbnail". Returns the process's exit code.
int RunThumbnail(int argc, char** argv);

// A thumbnail's pixels, width * height of red, green, blue.
struct ThumbnailPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The thumbnail of a drawn piece, as px --thumbnail makes it.
ThumbnailPicture PieceThumbnail(const DrawnPiece& piece, int size);

}  // namespace px
