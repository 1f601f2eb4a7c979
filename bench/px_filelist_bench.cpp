// The file list's speed: the scan of a 5200-file directory with *.* (cut to
// 5000 names and sorted), the sort of a full shuffled list alone, and a
// whole start of px up to its first browser frame, with 5200 files and with
// three, and on packs of 5000 and 50,000 members against the same files in a
// folder.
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
#include "tests/host/raw_zip.h"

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

// The scene's largest packs and larger: 5000 pieces in one folder, about
// 110 MB (a quarter of them text, deflated, the rest stored), and 50,000
// smaller ones (about 2 KB each), as a ZIP, as a tar.gz and unpacked into a
// folder beside them, made once for each size.
class BigPack {
public:
    explicit BigPack(int members) {
        std::string pattern = (fs::temp_directory_path() / "px_pack_bench_XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) std::abort();
        top_ = pattern;
        fs::create_directories(top_ / "unpacked");
        std::mt19937 random(1993);
        const bool large = members <= 5000;
        std::vector<raw_zip::Member> zipMembers;
        for (int i = 0; i < members; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "P%05d.ANS", i);
            std::string data;
            if (i % 4 == 0) {
                for (int line = 0; line < (large ? 300 : 30); ++line)
                    data += "\x1b[1;3" + std::to_string((line + i) % 8) + "m\xdb\xdb\xb2 line " + std::to_string(line) +
                            "\r\n";
            } else {
                data.resize(large ? 27000 + random() % 4000 : 1500 + random() % 1000);
                for (char& c : data) c = static_cast<char>(random());
            }
            std::ofstream(top_ / "unpacked" / name, std::ios::binary) << data;
            zipMembers.emplace_back(name, std::move(data), i % 4 == 0 ? 8 : 0);
        }
        raw_zip::Write(top_ / "pack.zip", raw_zip::Build(zipMembers));
        const std::string tar = "cd '" + (top_ / "unpacked").string() + "' && tar -cf - . | gzip -6 > '" +
                                (top_ / "pack.tar.gz").string() + "'";
        if (std::system(tar.c_str()) != 0) std::abort();
        const auto hourAgo = fs::file_time_type::clock::now() - std::chrono::hours(1);
        fs::last_write_time(top_ / "unpacked", hourAgo);
    }
    ~BigPack() {
        std::error_code ignored;
        fs::remove_all(top_, ignored);
    }
    const fs::path& top() const { return top_; }

private:
    fs::path top_;
};

BigPack& ThePack(int members) {
    static BigPack five(5000);
    if (members == 5000) return five;
    static BigPack fifty(50000);
    return fifty;
}

void FirstFrameOf(benchmark::State& state, const std::vector<std::string>& argv) {
    for (auto _ : state) {
        if (pxbench::RunQuietly(argv) != 124) {
            state.SkipWithError("px did not stop at its first frame");
            return;
        }
    }
}

void FirstFrameOfPack(benchmark::State& state, const char* file) {
    const BigPack& pack = ThePack(static_cast<int>(state.range(0)));
    FirstFrameOf(state, {PEMBRIX_PX_BINARY, "--headless", "--root", (pack.top() / "unpacked").string(), "--drive",
                         "D=" + (pack.top() / file).string(), "--", "D:\\*.*"});
}

// The pack read where it lies, against the same files in a folder.
void BM_FirstFramePack(benchmark::State& state) { FirstFrameOfPack(state, "pack.zip"); }
BENCHMARK(BM_FirstFramePack)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstFrameSameFilesUnpacked(benchmark::State& state) {
    const BigPack& pack = ThePack(static_cast<int>(state.range(0)));
    FirstFrameOf(state, {PEMBRIX_PX_BINARY, "--headless", "--root", (pack.top() / "unpacked").string(), "--", "*.*"});
}
BENCHMARK(BM_FirstFrameSameFilesUnpacked)->Arg(5000)->Arg(50000)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tar.gz is one stream: its listing is one pass of decompression, to be
// held against gzip's own of the same file.
void BM_FirstFrameTarGz(benchmark::State& state) { FirstFrameOfPack(state, "pack.tar.gz"); }
BENCHMARK(BM_FirstFrameTarGz)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GzipToNull(benchmark::State& state) {
    const BigPack& pack = ThePack(static_cast<int>(state.range(0)));
    const std::string command = "gzip -dc '" + (pack.top() / "pack.tar.gz").string() + "' > /dev/null";
    for (auto _ : state) {
        if (pxbench::RunQuietly({"/bin/sh", "-c", command}) != 0) {
            state.SkipWithError("gzip failed");
            return;
        }
    }
}
BENCHMARK(BM_GzipToNull)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
