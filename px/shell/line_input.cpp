// The line input.
#include "px/shell/line_input.h"

#include "px/render/pipe_writer.h"
#include "px/shell/key_codes.h"
#include "px/sys/services.h"

namespace px {

namespace {

// A key, or Enter for the left button and Escape for the right button once
// released; the middle button is not looked at.
uint16_t WaitForInput() {
    for (;;) {
        if (KeyPressed()) return ReadKey();
        if (LeftButtonDown()) {
            WaitButtonsReleased();
            return KeyValue(Key::Enter);
        }
        if (RightButtonDown()) {
            WaitRightReleased();
            return KeyValue(Key::Escape);
        }
        ReleaseTimeSlice();
    }
}

}  // namespace

LineText LineInput(uint8_t maxLength) {
    LineText line;
    for (;;) {
        const uint16_t code = WaitForInput();
        if (code == KeyValue(Key::Backspace)) {
            if (line.length > 0) {
                WritePipeText("\b");
                --line.length;
            }
        } else if (code == KeyValue(Key::Enter)) {
            return line;
        } else if (code == KeyValue(Key::Escape)) {
            line.Clear();
            return line;
        } else if (code >= 32 && code <= 255 && line.length < maxLength) {
            char c = static_cast<char>(code);
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
            line.Append(c);
            WritePipeText(std::string_view(&c, 1));
        }
    }
}

}  // namespace px
