// Any bytes through the PCBoard translator, and what it makes through the
// wide ANSI renderer at a width chosen by the first byte: the text never
// grows beyond what its codes can make, and the canvas holds together.
#include <cstdint>
#include <cstdlib>

#include "fuzz/canvas_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text = px::PcboardToAnsi(data, size);
    // An @X code of four bytes becomes at most 17; a move of up to 11 bytes
    // at most 6.
    if (text.size() > size * 5 + 16) std::abort();
    px::ArtCanvas canvas;
    const uint16_t columns = static_cast<uint16_t>(81 + (size > 0 ? data[0] : 0));
    px::RenderAnsiCanvas(reinterpret_cast<const uint8_t*>(text.data()), text.size(), columns, canvas);
    fuzz::CheckCanvas(canvas);
    if (canvas.lines > 0 && canvas.columns != columns) std::abort();
    return 0;
}
