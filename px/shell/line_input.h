// The line input of the status panel and the copy and move prompt.
#pragma once

#include <cstdint>

#include "px/sys/text.h"

namespace px {

// Reads a line of at most maxLength characters (1 to 255) at the cursor,
// echoed in the pipe-code writer's current colour; the letters a to z come
// back in capitals. Enter or the left button ends it; Escape or the right
// button gives the empty text.
LineText LineInput(uint8_t maxLength);

}  // namespace px
