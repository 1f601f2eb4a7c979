// The page writes no PNG files: the browser build has no libpng, and its
// pictures are on the canvas. The dumps that want one report so.
#include "host/common/png_writer.h"

namespace host {

bool WritePng(const std::string&, int, int, const uint8_t*) { return false; }

bool WritePalettePng(const std::string&, int, int, const uint8_t*, int,
                     const std::function<void(int y, uint8_t* row)>&) {
    return false;
}

}  // namespace host
