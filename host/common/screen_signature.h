// The state the picture on the screen is made of at a moment (mode, rows,
// blink and cursor phases, cursor, DAC, palette registers, video memory and
// the text font),
// so that an interactive front-end redraws only when the picture changed.
#pragma once

#include <cstdint>
#include <vector>

namespace host {

// Whether a visible character blinks (a text mode, blinking on, a cell of
// attribute bit 7): only then does the blink phase change the picture.
bool SomethingBlinks();

void TakeScreenSignature(std::vector<uint8_t>& signature, uint64_t now_us);
// Whether the screen's state now is the one taken, without taking it.
bool ScreenSignatureHolds(const std::vector<uint8_t>& signature, uint64_t now_us);

// Whether a front-end's picture must be drawn again: the screen's state now
// differs from the one last drawn, or the window lost what it showed.
class ScreenChanges {
public:
    // True when a picture is due; the state taken becomes the one drawn.
    bool PictureDue(uint64_t now_us);
    // The next picture is due whatever the screen did (exposed, resized).
    void Expose() { exposed_ = true; }

private:
    std::vector<uint8_t> shown_;
    std::vector<uint8_t> taken_;
    bool exposed_ = true;
};

}  // namespace host
