// The file list's speed: the scan of a 5200-file directory with *.* (cut to
// 5000 names and sorted), the sort of a full shuffled list alone, and a
// whole start of px up to its first browser frame, with 5200 files and with
// three.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/process_run.h"
#include "platform/machine.h"
#include "px/core/state.h"
#include "px/shell/file_list.h"
#include "px/shell/startup.h"

namespace {

namespace fs = std::filesystem;

// A temporary drive C: holding files (5200 unless told) in a shuffled
// order of names.
class Drive {
public:
    explicit Drive(int files = 5200) {
        std::string pattern = (fs::temp_directory_path() / "px_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        root_ = pattern;
        std::mt19937 random(1996);
        for (int i = 0; i < files; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%c%06u.ANS", 'A' + static_cast<int>(random() % 26),
                          static_cast<unsigned>(random() % 1000000));
            std::ofstream(root_ / name);
        }
        // A folder of art as users have it, not one changed a moment ago: the
        // DOS layer reads a directory changed in the last two seconds afresh
        // at every look, as it cannot tell two quick changes apart.
        const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(root_, hourAgo);
    }
    ~Drive() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

private:
    fs::path root_;
};

void StartPx(const Drive& drive) {
    pc::MachineConfig config;
    config.rootDirectory = drive.root().string();
    config.commandLine = {"*.*"};
    pc::ResetMachine(config);
    px::ParseCommandLine();
}

void BM_ScanFiftyTwoHundredFiles(benchmark::State& state) {
    static Drive drive;
    StartPx(drive);
    for (auto _ : state) {
        px::ScanFiles();
        benchmark::DoNotOptimize(px::BrowserState.FileCount);
    }
    if (px::BrowserState.FileCount != 5000) state.SkipWithError("the scan did not list 5000 names");
}
BENCHMARK(BM_ScanFiftyTwoHundredFiles)->Unit(benchmark::kMillisecond);

void BM_SortFullList(benchmark::State& state) {
    static Drive drive;
    StartPx(drive);
    px::ScanFiles();
    std::vector<uint8_t> shuffled(px::FileList, px::FileList + 5000 * 13);
    std::mt19937 random(7);
    for (int i = 4999; i > 0; --i) {
        int j = static_cast<int>(random() % (i + 1));
        for (int b = 0; b < 13; ++b) std::swap(shuffled[i * 13 + b], shuffled[j * 13 + b]);
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::memcpy(px::FileList, shuffled.data(), shuffled.size());
        state.ResumeTiming();
        px::SortFileList();
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SortFullList)->Unit(benchmark::kMillisecond);

// Headless, px ends with code 124 when it first waits for a key: once the
// first frame of the browser is there.
void FirstFrame(benchmark::State& state, const Drive& drive) {
    for (auto _ : state) {
        const int code = pxbench::RunQuietly(
            {PEMBRIX_PX_BINARY, "--headless", "--root", drive.root().string(), "--", "*.*"});
        if (code != 124) {
            state.SkipWithError("px did not stop at its first frame");
            return;
        }
    }
}

void BM_FirstFrameFiveThousandNames(benchmark::State& state) {
    static Drive drive;
    FirstFrame(state, drive);
}
BENCHMARK(BM_FirstFrameFiveThousandNames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstFrameThreeNames(benchmark::State& state) {
    static Drive drive(3);
    FirstFrame(state, drive);
}
BENCHMARK(BM_FirstFrameThreeNames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
