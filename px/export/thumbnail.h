// px --thumbnail SIZE IN OUT: the picture a file manager shows for a piece,
// as a freedesktop thumbnailer asks for it. OUT is a PNG of the first
// screen a viewing shows, scaled down (never up) to at most SIZE pixels on
// its long side, its shape kept:
//   ANSI and text art  the top 80x25 cells of the export's picture
//                      (px --export), 640x400 or less for a shorter piece
//   BIN (*.BIN)        the first screen of the wide view, 640x400
//   PCX (*.PCX)        the 320x200 image as the PCX viewer shows it
//   a pack (*.ZIP)     the first art member at the pack's root (*.ANS,
//                      *.ICE, *.ASC, *.BIN, *.PCX), by name; members in
//                      folders are not looked at, nor packs over 64 MB
// Exit status 0, or 1 with a message on standard error (nothing is left at
// OUT then); 2 for bad usage.
#pragma once

#include <cstdint>
#include <vector>

namespace px {

// argv[1] is "--thumbnail". Returns the process's exit code.
int RunThumbnail(int argc, char** argv);

// A thumbnail's pixels, width * height of red, green, blue.
struct ThumbnailPicture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
};

// The thumbnail of ANSI or text art from the lines the export rendered
// (RenderExportCells, RenderPieceBytes), as px --thumbnail makes it.
ThumbnailPicture TextArtThumbnail(std::vector<uint8_t> cells, int size);

}  // namespace px
