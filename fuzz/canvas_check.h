// What every canvas a reader leaves must hold: as many cells as its width
// and lines say, no more than a canvas may hold, a font with a glyph for
// every character it can show and exact colours for every cell or none.
#pragma once

#include <cstdlib>

#include "px/formats/art_formats.h"

namespace fuzz {

inline void CheckCanvas(const px::ArtCanvas& canvas) {
    const std::size_t cells = static_cast<std::size_t>(canvas.columns) * canvas.lines;
    if (canvas.cells.size() != cells * 2) std::abort();
    if (cells > px::kMaxCanvasCells) std::abort();
    if (canvas.lines > 0 && canvas.columns == 0) std::abort();
    if (canvas.fontHeight < 1 || canvas.fontHeight > 32) std::abort();
    const std::size_t glyphs = canvas.font512 ? 512 : 256;
    if (!canvas.font.empty() && canvas.font.size() < glyphs * canvas.fontHeight) std::abort();
    if (!canvas.trueColours.empty() && canvas.trueColours.size() != cells * 2) std::abort();
    for (uint8_t value : canvas.palette) {
        if (value > 63) std::abort();
    }
}

}  // namespace fuzz
