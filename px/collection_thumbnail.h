// The thumbnail of a piece, as the collection export writes it beside the
// picture: the first screen (the top 25 lines, or fewer when the piece is
// shorter) of the picture, scaled down to at most `size` pixels on its long
// side, its shape kept, each pixel the average of the area it covers.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "platform/video.h"

namespace px {

struct Thumbnail {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // width * height pixels of red, green, blue
};

Thumbnail MakeThumbnail(const std::vector<uint8_t>& cells, pc::CellWidth cellWidth, int size);

bool WriteThumbnail(std::FILE* file, const Thumbnail& thumbnail);

}  // namespace px
