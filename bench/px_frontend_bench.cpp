// What the front-ends do for each picture, apart from the process: the
// bytes an xterm-256color terminal is sent for a frame of a scroll-in and of
// a modem's few characters (a counter: bytes per frame), and the window's scaling of
// a whole frame and of a changed row of cells into a 960x720 picture.
// bench/frontend_cost.py measures whole runs (CPU and bytes a second).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "host/terminal/terminal_capabilities.h"
#include "host/terminal/terminal_screen.h"
#include "host/window/sharp_scaler.h"
#include "platform/video.h"

namespace {

using host::Rgb;
using host::ScreenGrid;

// The strings of xterm-256color's terminfo entry, as the terminal front-end
// takes them.
host::TerminalStrings Xterm256Strings() { return host::CapabilitiesFromTerminfo("xterm-256color", nullptr).strings; }

// The art's line n: 80 cells in colours that change every four.
void FillLine(ScreenGrid& grid, int row, int line) {
    for (int column = 0; column < 80; ++column) {
        const int colour = (line + column / 4) % 7 + 1;
        host::ScreenCell& cell = grid.cells[static_cast<std::size_t>(row) * 80 + column];
        cell.glyph = static_cast<char32_t>('A' + (line + column) % 26);
        cell.foreground = Rgb{static_cast<uint8_t>(colour & 1 ? 170 : 0), static_cast<uint8_t>(colour & 2 ? 170 : 0),
                              static_cast<uint8_t>(colour & 4 ? 170 : 0)};
        cell.background = Rgb{0, 0, static_cast<uint8_t>(line % 2 ? 170 : 0)};
    }
}

ScreenGrid Page(int firstLine) {
    ScreenGrid grid;
    grid.columns = 80;
    grid.rows = 25;
    grid.cells.resize(80 * 25);
    for (int row = 0; row < 25; ++row) FillLine(grid, row, firstLine + row);
    return grid;
}

void BM_TerminalScrollInFrame(benchmark::State& state) {
    host::TerminalScreen screen(host::ColourDepth::Palette256, Xterm256Strings());
    screen.SetTerminalRows(25);
    std::vector<ScreenGrid> pages;
    for (int line = 0; line < 64; ++line) pages.push_back(Page(line));
    screen.Update(pages[0]);
    std::size_t bytes = 0;
    std::size_t frames = 0;
    for (auto _ : state) {
        const std::string out = screen.Update(pages[++frames % 64]);
        if (frames % 64 == 0) screen.Update(pages[0]);
        bytes += out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_TerminalScrollInFrame);

// Four characters a frame, as 2400 bps brings them at 60 frames a second.
void BM_TerminalModemFrame(benchmark::State& state) {
    host::TerminalScreen screen(host::ColourDepth::Palette256, Xterm256Strings());
    ScreenGrid grid = Page(0);
    for (auto& cell : grid.cells) cell.glyph = U' ';
    screen.Update(grid);
    std::size_t bytes = 0;
    std::size_t frames = 0;
    std::size_t at = 0;
    for (auto _ : state) {
        for (int k = 0; k < 4; ++k, ++at) grid.cells[at % grid.cells.size()].glyph = U'a' + static_cast<char32_t>(at % 26);
        const std::string out = screen.Update(grid);
        bytes += out.size();
        ++frames;
        if (at % grid.cells.size() < 4) {
            for (auto& cell : grid.cells) cell.glyph = U' ';
            screen.Update(grid);
        }
    }
    state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(frames);
}
BENCHMARK(BM_TerminalModemFrame);

void BM_WindowScaleWholeFrame(benchmark::State& state) {
    auto frame = std::make_unique<pc::Frame>();
    for (std::size_t i = 0; i < frame->rgb.size(); ++i) frame->rgb[i] = static_cast<uint8_t>(i * 7);
    host::SharpScaler scaler;
    scaler.Resize(720, 400, 960, 720);
    std::vector<uint32_t> picture(960 * 720);
    const host::FrameRect area = scaler.PictureRectOf(host::FrameRect{0, 0, 720, 400});
    for (auto _ : state) {
        scaler.Scale(frame->rgb.data(), area, reinterpret_cast<uint8_t*>(picture.data()), 960 * 4, {});
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_WindowScaleWholeFrame)->Unit(benchmark::kMicrosecond);

// One row of text cells changed: what a modem's frame costs.
void BM_WindowScaleOneTextRow(benchmark::State& state) {
    auto frame = std::make_unique<pc::Frame>();
    host::SharpScaler scaler;
    scaler.Resize(720, 400, 960, 720);
    std::vector<uint32_t> picture(960 * 720);
    const host::FrameRect area = scaler.PictureRectOf(host::FrameRect{0, 160, 720, 176});
    for (auto _ : state) {
        scaler.Scale(frame->rgb.data(), area, reinterpret_cast<uint8_t*>(picture.data()), 960 * 4, {});
        benchmark::DoNotOptimize(picture.data());
    }
}
BENCHMARK(BM_WindowScaleOneTextRow)->Unit(benchmark::kMicrosecond);

}  // namespace
