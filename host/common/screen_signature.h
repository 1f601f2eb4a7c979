// The state the picture on the screen is made of at a moment (mode, rows,
// blink and cursor phases, cursor, DAC, palette registers, video memory),
// so that an interactive front-end redraws only when the picture changed.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

void TakeScreenSignature(std::vector<uint8_t>& signature, uint64_t now_us);

}  // namespace host
