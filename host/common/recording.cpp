#include "host/common/recording.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host/common/partial_file.h"
#include "host/common/png_writer.h"
#include "host/common/real_time.h"
#include "host/common/json_text.h"
#include "host/common/screen_signature.h"
#include "host/terminal/screen_capture.h"

namespace host {
namespace {

constexpr int kCanvasHeight = 400;
constexpr int kGraphicsScale = 2;
// Delays count frames of the VGA's 70 Hz.
constexpr uint16_t kFramesPerSecond = 70;
constexpr uint64_t kLongestDelayFrames = 65535;
// The cast's rows before a 50-line screen asks for more; its header keeps
// room for the number.
constexpr int kCastColumns = 80;
constexpr int kCastRows = 25;
constexpr int kCastGraphicsRows = 25;
constexpr int kCastMostRows = 50;

// What the cast's terminal is sent: xterm's strings, its scroll region too.
TerminalStrings CastStrings() {
    TerminalStrings strings;
    strings.scrollRegion = "\x1b[%i%p1%d;%p2%dr";
    return strings;
}


uint64_t FirstBoundaryFrom(uint64_t microseconds) {
    return (microseconds + kFrame_us - 1) / kFrame_us * kFrame_us;
}

// The first frame start after `at` whose phase (halves of period) differs.
uint64_t NextPhaseChange(uint64_t at, uint64_t half) { return FirstBoundaryFrom((at / half + 1) * half); }

}  // namespace

struct Recording::State {
    pc::CellWidth cells = pc::CellWidth::EightDots;
    // The picture.
    std::string picturePath;
    PngFrameStream png;
    std::unique_ptr<pc::Frame> frame = std::make_unique<pc::Frame>();
    int canvasWidth = 640;
    std::vector<uint8_t> canvas;
    bool pictureStarted = false;
    int frameWidth = 0;  // the size of the frame the canvas shows
    int frameHeight = 0;
    uint64_t pictureSince = 0;  // when the frame waiting for its delay began
    PngDelay pictureDelay;
    // The cast.
    PartialFile cast;
    long heightAt = 0;  // where the header's rows stand
    int castRows = kCastRows;
    TerminalFrames castFrames{ColourDepth::TrueColour, CastStrings(), "\x1b[?25l", "\x1b[?25h"};
    Capture castCapture;  // the last one, which the next is made into
    std::string line;
    // The screen as last looked at, and whether its phases change it.
    std::vector<uint8_t> shown;
    bool blinks = false;
    bool cursor = false;
    uint64_t next = 0;  // the next frame start not yet looked at

    void Look(uint64_t at);
    void DrawPicture(uint64_t at);
    void WriteCast(uint64_t at);
    void GiveDelay(uint64_t at);
};

Recording::Recording() = default;
Recording::~Recording() {
    if (state_) {
        state_->png.Abandon();
        state_->cast.Drop();
    }
}

bool Recording::Open(const std::string& file, pc::CellWidth cells, const std::string& title, std::string& error) {
    auto state = std::make_unique<State>();
    state->cells = cells;
    state->canvasWidth = 80 * pc::DotsPerCell(cells);
    state->canvas.assign(static_cast<std::size_t>(state->canvasWidth) * kCanvasHeight * 3, 0);
    state->picturePath = file + ".png";
    if (!state->png.Open(state->picturePath, state->canvasWidth, kCanvasHeight, 1, error)) return false;
    if (!state->cast.Make(file + ".cast", error)) return false;
    std::string header = "{\"version\": 2, \"width\": " + std::to_string(kCastColumns) + ", \"height\": ";
    state->heightAt = static_cast<long>(header.size());
    header += std::to_string(kCastRows) + ", \"title\": ";
    AppendJsonString(header, title);
    header += ", \"env\": {\"TERM\": \"xterm-256color\"}}\n";
    std::fputs(header.c_str(), state->cast.file());
    state_ = std::move(state);
    return true;
}

void Recording::TimePasses(uint64_t from_us, uint64_t to_us) {
    State& s = *state_;
    if (to_us <= s.next) return;
    // What changed since the last look is seen from the first frame of this
    // span on (in real time the program runs between the spans).
    uint64_t at = std::max(s.next, FirstBoundaryFrom(from_us));
    s.Look(at);
    // The program waits: the screen stands, its phases go on.
    while (s.blinks || s.cursor) {
        uint64_t change = UINT64_MAX;
        if (s.blinks) change = std::min(change, NextPhaseChange(at, kBlinkHalfPeriod_us));
        if (s.cursor) change = std::min(change, NextPhaseChange(at, kCursorHalfPeriod_us));
        if (change >= to_us) break;
        at = change;
        s.Look(at);
    }
    s.next = FirstBoundaryFrom(to_us);
}

void Recording::State::Look(uint64_t at) {
    if (!shown.empty() && ScreenSignatureHolds(shown, at)) return;
    TakeScreenSignature(shown, at);
    const bool text = pc::IsTextMode(pc::VideoMode());
    cursor = text && pc::VideoCursorVisible();
    blinks = SomethingBlinks();
    DrawPicture(at);
    WriteCast(at);
}

// The delay of the frame waiting for it, as it ends at `at`: frames longer
// than a delay can say are repeated.
void Recording::State::GiveDelay(uint64_t at) {
    uint64_t frames = std::max<uint64_t>(1, (at - pictureSince + kFrame_us / 2) / kFrame_us);
    while (frames > kLongestDelayFrames) {
        png.Add(0, 0, 1, 1, canvas.data(), canvas.size(), PngDelay{static_cast<uint16_t>(kLongestDelayFrames),
                                                                  kFramesPerSecond});
        frames -= kLongestDelayFrames;
    }
    pictureDelay = PngDelay{static_cast<uint16_t>(frames), kFramesPerSecond};
}

void Recording::State::DrawPicture(uint64_t at) {
    pc::RenderFrame(*frame, BlinkPhaseOn(at), CursorPhaseOn(at), cells);
    const bool newMode = frame->width != frameWidth || frame->height != frameHeight;
    pc::FrameRect changed = newMode ? pc::FrameRect{0, 0, frame->width, frame->height} : frame->changed;
    if (changed.Empty() && pictureStarted) return;
    PngDelay before;
    if (pictureStarted) {
        GiveDelay(at);
        before = pictureDelay;
    }
    const bool graphics = frame->width == 320;
    const int scale = graphics ? kGraphicsScale : 1;
    const int offsetX = graphics ? (canvasWidth - frame->width * kGraphicsScale) / 2 : 0;
    if (newMode) {
        // Black bars where the mode's picture is narrower.
        std::fill(canvas.begin(), canvas.end(), 0);
        frameWidth = frame->width;
        frameHeight = frame->height;
    }
    const std::size_t canvasStride = static_cast<std::size_t>(canvasWidth) * 3;
    for (int y = changed.top; y < changed.bottom; ++y) {
        const uint8_t* from = &frame->rgb[(static_cast<std::size_t>(y) * frame->width + changed.left) * 3];
        for (int repeat = 0; repeat < scale; ++repeat) {
            uint8_t* to = &canvas[(static_cast<std::size_t>(y) * scale + repeat) * canvasStride +
                                  static_cast<std::size_t>(offsetX + changed.left * scale) * 3];
            if (scale == 1) {
                std::memcpy(to, from, static_cast<std::size_t>(changed.right - changed.left) * 3);
                continue;
            }
            for (int x = changed.left; x < changed.right; ++x, to += 6) {
                const uint8_t* pixel = from + (x - changed.left) * 3;
                std::memcpy(to, pixel, 3);
                std::memcpy(to + 3, pixel, 3);
            }
        }
    }
    // The first frame is the whole picture, and so is a new mode's.
    const bool whole = !pictureStarted || newMode;
    const int left = whole ? 0 : offsetX + changed.left * scale;
    const int top = whole ? 0 : changed.top * scale;
    const int width = whole ? canvasWidth : (changed.right - changed.left) * scale;
    const int height = whole ? kCanvasHeight : (changed.bottom - changed.top) * scale;
    png.Add(left, top, width, height, &canvas[static_cast<std::size_t>(top) * canvasStride + left * 3], canvasStride,
            before);
    pictureStarted = true;
    pictureSince = at;
}

void Recording::State::WriteCast(uint64_t at) {
    const bool text = pc::IsTextMode(pc::VideoMode());
    CaptureScreenInto(castCapture, kCastColumns, text ? kCastMostRows : kCastGraphicsRows, BlinkPhaseOn(at));
    const Capture& capture = castCapture;
    const std::string out = castFrames.Next(capture);
    if (out.empty()) return;
    castRows = std::max(castRows, capture.grid.rows);
    char time[32] = {};
    std::snprintf(time, sizeof time, "[%llu.%06llu, \"o\", ", static_cast<unsigned long long>(at / 1'000'000),
                  static_cast<unsigned long long>(at % 1'000'000));
    line = time;
    AppendJsonString(line, out);
    line += "]\n";
    std::fwrite(line.data(), 1, line.size(), cast.file());
}

bool Recording::Finish(uint64_t end_us, std::string& error) {
    State& s = *state_;
    // What the program drew after its last wait, from the next frame on.
    s.Look(s.next);
    s.GiveDelay(std::max(end_us, s.pictureSince + kFrame_us));
    if (s.castRows != kCastRows) {
        // The header's rows as the tallest screen wanted; as wide as before.
        std::fflush(s.cast.file());
        const std::string rows = std::to_string(s.castRows);
        std::fseek(s.cast.file(), s.heightAt, SEEK_SET);
        std::fwrite(rows.data(), 1, rows.size(), s.cast.file());
        std::fseek(s.cast.file(), 0, SEEK_END);
    }
    // Both files or neither: the cast is known whole before the picture
    // takes its name, and the picture goes again if the cast still cannot
    // take its own.
    bool done = s.cast.Written(error) && s.png.Finish(s.pictureDelay, error);
    if (done && !s.cast.Keep(error)) {
        std::remove(s.picturePath.c_str());
        done = false;
    }
    if (!done) {
        s.png.Abandon();
        s.cast.Drop();
    }
    state_.reset();
    return done;
}


}  // namespace host
