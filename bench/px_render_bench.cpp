// Render throughput: a large ANSI file, made here, rendered into the
// scrollback as a viewing with the default settings does. Reports bytes
// of art per second.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/machine.h"
#include "px/render/ansi.h"
#include "px/shell/startup.h"
#include "px/sys/files.h"
#include "px/view/scrollback.h"

namespace {

namespace fs = std::filesystem;

constexpr int kLines = 36000;

// About 8 MB in 36000 lines: every line 80 cells (the wrap ends it) in
// colours that change every four characters, with shade blocks, and now
// and then an erase and a cursor move there and back.
std::string MakeArt() {
    std::string art;
    const char shades[] = {'\xB0', '\xB1', '\xB2', '\xDB'};
    for (int line = 0; line < kLines; ++line) {
        if (line % 7 == 0) art += "\x1b[K\x1b[3C\x1b[3D";
        for (int cell = 0; cell < 80; cell += 4) {
            art += "\x1b[" + std::to_string((line + cell) % 2) + ";" +
                   std::to_string(30 + (cell / 4) % 8) + ";" + std::to_string(40 + line % 8) + "m";
            for (int k = 0; k < 4; ++k) art += shades[(line + cell + k) % 4];
        }
    }
    return art;
}

class RenderSetup {
public:
    RenderSetup() {
        root_ = fs::temp_directory_path() / ("px-render-bench-" + std::to_string(::getpid()));
        fs::create_directories(root_);
        art_ = MakeArt();
        std::ofstream(root_ / "BIG.ANS", std::ios::binary) << art_;
        pc::MachineConfig config;
        config.rootDirectory = root_.string();
        pc::ResetMachine(config);
        px::ParseCommandLine();
    }
    ~RenderSetup() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    std::size_t bytes() const { return art_.size(); }

private:
    fs::path root_;
    std::string art_;
};

void RenderIntoScrollback(benchmark::State& state) {
    static RenderSetup setup;
    for (auto _ : state) {
        px::RenderFile(px::PathText("C:\\BIG.ANS"));
        benchmark::DoNotOptimize(px::LineCount);
        // As the viewer does after paging: the scratch file goes.
        state.PauseTiming();
        px::DeleteFile(px::ScrollbackName);
        state.ResumeTiming();
    }
    if (px::LineCount != kLines) state.SkipWithError("the picture lost lines");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * setup.bytes()));
}
BENCHMARK(RenderIntoScrollback)->Unit(benchmark::kMillisecond);

}  // namespace
