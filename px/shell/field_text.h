// Texts that do not come from the program itself (a file's SAUCE title and
// author, a description trailer, a typed mask or path) drawn into their
// fields: each byte its own glyph in the field's colour over a blank field,
// cut at the field's end. No byte is a code, so a bar, a line feed or a
// backspace in a file's text cannot move or recolour anything.
#pragma once

#include <cstdint>
#include <string_view>

namespace px {

// Rows and columns from 1.
void WriteFieldText(uint8_t row, uint8_t column, uint8_t width, uint8_t attribute,
                    std::string_view text);

}  // namespace px
