// The writer of PX's own coloured texts: a text goes straight into the
// colour text buffer at the hardware cursor; "|" and two hexadecimal digits
// set the attribute (background nibble first), "|LF" goes to the start of
// the next row, "|CS" is consumed, any other bar is written as a bar.
#pragma once

#include <cstdint>
#include <string_view>

#include "px/sys/text.h"

namespace px {

// The attribute of the characters written; 07h at start, changed only by
// colour codes, kept from call to call.
extern uint8_t PipeAttribute;
// Byte offset of the cell the next character fills, during one call.
extern uint16_t PipeOffset;

void WritePipeText(std::string_view text);
template <std::size_t N>
void WritePipeText(const Text<N>& text) { WritePipeText(text.view()); }

// A text without codes at PipeOffset in PipeAttribute, with backspace, line
// feed and carriage return, scrolling the screen below its last row.
void WriteTextRun(std::string_view text);

// Applies the (upper-cased) characters after a bar; returns those that go
// back in front of the rest of the text (none for a recognised code).
Text<2> DecodePipeCode(std::string_view code);

}  // namespace px
