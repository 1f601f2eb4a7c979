// The key script: tokens split at white space, turned into a queue of input
// events for the program.
//
//   Enter Esc Space Backspace Tab Up Down Left Right Home End PgUp PgDn
//   F1..F10  Alt-A..Alt-Z        named keys
//   "text"                       each character one key (may hold blanks)
//   a  G  é                      one bare character (code page 437)
//   click:COL,ROW mclick:COL,ROW rclick:COL,ROW
//                                a mouse button pressed and released at a
//                                text cell (1-based; x = (COL-1)*8, y = (ROW-1)*8)
//   wait:MS                      the next event is due MS ms after the previous
//   snap:PATH                    a dump of the display (by PATH's extension)
//   !TOKEN                       delivered as soon as due, even while busy
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/mouse.h"

namespace host {

enum class EventKind {
    Key,    // a key value for the keyboard buffer
    Click,  // a mouse button pressed and released at a position
    Snap,   // a dump of the display
    Pause,  // nothing: a wait at the end of the script
};

struct ScriptEvent {
    EventKind kind = EventKind::Key;
    // Virtual time between the previous event's delivery and this one's due time.
    uint64_t delayMicroseconds = 0;
    // Delivered while the program is busy, not only when it waits for input.
    bool urgent = false;
    uint16_t key = 0;
    pc::MouseButton button = pc::MouseButton::Left;
    uint16_t x = 0;
    uint16_t y = 0;
    std::string path;

    bool IsInput() const { return kind == EventKind::Key || kind == EventKind::Click; }
};

// Appends the events of one script text. On a bad token returns false with a
// message naming it.
bool ParseScript(std::string_view text, std::vector<ScriptEvent>& events, std::string& error);

}  // namespace host
