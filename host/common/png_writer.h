// Writing PNG pictures over zlib: still pictures of 24-bit RGB or of a few
// palette colours, and animated ones (APNG: a still viewer shows the first
// frame, a browser plays them all), either all frames at once or a stream
// of frames that come one at a time (a recording).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace host {

// Fills row y of a picture or frame: one byte a pixel (a palette index), or
// three (red, green, blue). May be called for a row more than once, from
// several threads at once: it must only read what it shares.
using PngRowFill = std::function<void(int y, uint8_t* row)>;

// rgb holds width * height pixels of three bytes, rows from the top.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb);

// A picture of at most 256 palette colours (paletteRgb: colours entries of
// red, green, blue), produced a row at a time by fillRow. Pictures of up to
// 16 colours are stored at four bits a pixel.
bool WritePalettePng(const std::string& path, int width, int height, const uint8_t* paletteRgb,
                     int colours, const PngRowFill& fillRow);

// How long a frame is shown: numerator / denominator seconds.
struct PngDelay {
    uint16_t numerator = 1;
    uint16_t denominator = 100;
};

// One frame of an animated picture: the rectangle it draws over the frames
// before it, and how long it stays.
struct PngFrame {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    PngDelay delay;
    PngRowFill fillRow;  // rows of the rectangle, from its top
};

// An animated palette picture: the first frame covers the whole picture
// and is its still image; plays 0 loops for ever.
bool WriteAnimatedPalettePng(const std::string& path, int width, int height, const uint8_t* paletteRgb,
                             int colours, const std::vector<PngFrame>& frames, unsigned plays);

// An animated RGB picture written as its frames come: each frame is
// deflated when it is given, and written with its delay once the next one
// (or the end) says how long it stayed, so memory holds one frame. The
// frame count is put in when the stream is finished; the file is written
// under a temporary name beside path and takes path's name only then.
class PngFrameStream {
public:
    PngFrameStream();
    ~PngFrameStream();
    PngFrameStream(const PngFrameStream&) = delete;
    PngFrameStream& operator=(const PngFrameStream&) = delete;

    // False with the system's reason when the file cannot be made.
    bool Open(const std::string& path, int width, int height, unsigned plays, std::string& error);
    // The next frame: a rectangle of the picture (the first one the whole
    // picture), rgb pointing at its top left pixel, stride bytes a row.
    // The frame before it stayed for delay.
    void Add(int x, int y, int width, int height, const uint8_t* rgb, std::size_t stride, PngDelay delayBefore);
    // The last frame stayed for delay; the picture is completed and renamed.
    bool Finish(PngDelay lastDelay, std::string& error);
    // Removes what was written (a run that failed).
    void Abandon();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace host
