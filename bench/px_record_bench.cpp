// What --record costs: a headless viewing at 2400 bps of a made ansimation
// (screens of digits drawn over each other from the top-left cell, two
// minutes of the machine's time), the whole process, without and with the
// recording; the recording's sizes as counters.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/process_run.h"
#include "bench/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kScreens = 15;  // 1920 characters each: 28,800 at 240 a second

std::string MakeAnsimation() {
    std::string art;
    for (int screen = 0; screen < kScreens; ++screen) {
        art += "\x1b[H\x1b[" + std::to_string(31 + screen % 7) + "m";
        for (int cell = 0; cell < 80 * 24; ++cell) art += static_cast<char>('0' + (screen + cell / 80) % 10);
    }
    return art;
}

void BM_ModemViewing(benchmark::State& state) {
    const bool record = state.range(0) != 0;
    pxbench::ScratchFolder folder("px-record-bench");
    std::ofstream(folder.path() / "ANIM.ANS", std::ios::binary) << MakeAnsimation();
    const std::string base = (folder.path() / "recording").string();
    std::vector<std::string> argv = {PEMBRIX_PX_BINARY, "--headless", "--keys", "wait:121000 Enter"};
    if (record) argv.insert(argv.end(), {"--record", base});
    argv.insert(argv.end(), {(folder.path() / "ANIM.ANS").string(), "/B:OFF", "/S:4"});
    for (auto _ : state) {
        if (pxbench::RunQuietly(argv) != 124) state.SkipWithError("px did not end at the end of its script");
    }
    if (record) {
        state.counters["png_bytes"] = static_cast<double>(fs::file_size(base + ".png"));
        state.counters["cast_bytes"] = static_cast<double>(fs::file_size(base + ".cast"));
    }
}
BENCHMARK(BM_ModemViewing)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
