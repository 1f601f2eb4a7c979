// Any bytes through the Avatar/0 translator, and what it makes through the
// wide ANSI renderer: a run repeats at most 255 characters for its three
// bytes, and the canvas holds together.
#include <cstdint>
#include <cstdlib>

#include "fuzz/canvas_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = px::AvatarToAnsi(data, size);
    if (text.size() > size * 85 + 16) std::abort();
    px::ArtCanvas canvas;
    px::RenderAnsiCanvas(reinterpret_cast<const uint8_t*>(text.data()), text.size(), 132, canvas);
    fuzz::CheckCanvas(canvas);
    return 0;
}
