// A recording of what the screen did while a program ran (--record FILE),
// its times from the machine's clock (virtual headless, real in the window
// and the terminal):
//   FILE.png   an animated PNG of the screen as the VGA shows it: 8- or
//              9-dot text cells, 640 or 720 x 400; a graphics mode's 320x200
//              doubled (centred between black bars in 9-dot cells); one frame
//              per change of the picture (only the rectangle that changed),
//              shown for as long as it stayed, in 70ths of a second; played
//              once.
//   FILE.cast  asciicast v2: the terminal front-end's own output for the same
//              changes (truecolour, 80 columns; as many rows as the tallest
//              screen: 25, or 50 for the 50-line text mode; graphics in
//              80x25 half blocks), each with its moment.
// The screen is looked at once per 70 Hz frame, at the frame's start, as
// the VGA scans it out: a change and its undoing within one frame show
// nothing, and frames that change nothing lengthen the one before. While
// the program waits the screen stands still, and only the blink and cursor
// phases make frames.
//
// Memory is bounded by one screen: the picture, the frame being deflated
// and the last frame of the cast; both files are written as the frames
// come, under temporary names beside FILE, and take their names when the
// recording is finished (a run that ends by a signal is finished too).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/video.h"

namespace host {

class Recording {
public:
    Recording();
    ~Recording();
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

    // Makes FILE.png and FILE.cast (title: the cast's title); false with the
    // system's reason when either cannot be made.
    bool Open(const std::string& file, pc::CellWidth cells, const std::string& title, std::string& error);
    // Time passes from from_us to to_us with the screen as it is now.
    void TimePasses(uint64_t from_us, uint64_t to_us);
    // The screen as it is when the program has ended, shown until end_us
    // (one frame at least); both files are completed. False with the
    // system's reason when either cannot be written, and neither is left.
    bool Finish(uint64_t end_us, std::string& error);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace host
