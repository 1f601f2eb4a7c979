// The literal field writer.
#include "px/shell/field_text.h"

#include <algorithm>

#include "px/sys/services.h"

namespace px {

// Blanks the field in its attribute, then stores only the character bytes at even offsets, so the
// colour stays and a short text leaves blanks behind it.
void WriteFieldText(uint8_t row, uint8_t column, uint8_t width, uint8_t attribute,
                    std::string_view text) {
    uint8_t* field = TextScreen() + (row - 1) * 160 + (column - 1) * 2;
    FillWords(field, width, static_cast<uint16_t>(attribute << 8 | ' '));
    const std::size_t shown = std::min<std::size_t>(text.size(), width);
    for (std::size_t i = 0; i < shown; ++i) field[2 * i] = static_cast<uint8_t>(text[i]);
}

}  // namespace px
