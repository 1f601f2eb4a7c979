// The page writes no PNG files: the browser build has no zlib, and its
// pictures are on the canvas. The dumps that want one report so.
#include "host/common/png_writer.h"

namespace host {

bool WritePng(const std::string&, int, int, const uint8_t*) { return false; }

bool WritePalettePng(const std::string&, int, int, const uint8_t*, int, const PngRowFill&) { return false; }

bool WriteAnimatedPalettePng(const std::string&, int, int, const uint8_t*, int, const std::vector<PngFrame>&,
                             unsigned) {
    return false;
}

}  // namespace host
