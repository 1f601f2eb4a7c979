// Any bytes through the idf reader: the canvas it leaves, accepted or not,
// must hold together (fuzz/canvas_check.h).
#include <cstdint>
#include <cstdlib>

#include "fuzz/canvas_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    px::ArtCanvas canvas;
    px::ReadIdf(data, size, canvas);
    fuzz::CheckCanvas(canvas);
    return 0;
}
