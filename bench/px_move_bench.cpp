// The move of a 1 GiB file by the drives, as Alt-M makes it with a host
// path: within one file system (a rename: milliseconds, whatever the size)
// and to another one (the whole copy, on the storage before the source is
// deleted). The other file system is /dev/shm, a tmpfs, where the temporary
// folder lies on another; the benchmark says so and stops where they share
// one. Each iteration moves the file there; moving it back is not timed.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/scratch_folder.h"
#include "platform/dos.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kMegabytes = 1024;

// A gigabyte of data, not holes: a copy has every byte to carry.
void LayGigabyte(const fs::path& file) {
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 7 + i / 4096);
    std::ofstream out(file, std::ios::binary);
    for (size_t i = 0; i < kMegabytes; ++i) out.write(block.data(), static_cast<std::streamsize>(block.size()));
}

dev_t DeviceOf(const fs::path& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_dev : 0;
}

// Drive C: the source's folder, D: the target's, the drives' own moves.
void PowerOn(const fs::path& source, const fs::path& target) {
    pc::MachineConfig config;
    config.rootDirectory = source.string();
    config.extraDrives = {{'D', target.string()}};
    config.storageMoves = true;
    pc::ResetMachine(config);
}

void MoveBackAndForth(benchmark::State& state, const fs::path& source, const fs::path& target) {
    LayGigabyte(source / "BIG.BIN");
    PowerOn(source, target);
    for (auto _ : state) {
        if (pc::DosMoveFile("C:\\BIG.BIN", "D:\\BIG.BIN") != 0) {
            state.SkipWithError(("the move failed: " + pc::DosFailureReason()).c_str());
            break;
        }
        state.PauseTiming();
        const uint16_t back = pc::DosMoveFile("D:\\BIG.BIN", "C:\\BIG.BIN");
        state.ResumeTiming();
        if (back != 0) {
            state.SkipWithError(("the move back failed: " + pc::DosFailureReason()).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kMegabytes << 20);
}

void BM_MoveGigabyteWithinOneFileSystem(benchmark::State& state) {
    pxbench::ScratchFolder source("px-move-source", true);
    pxbench::ScratchFolder target("px-move-target", true);
    MoveBackAndForth(state, source.path(), target.path());
}
BENCHMARK(BM_MoveGigabyteWithinOneFileSystem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

void BM_MoveGigabyteToAnotherFileSystem(benchmark::State& state) {
    pxbench::ScratchFolder source("px-move-source", true);
    const fs::path shm = "/dev/shm";
    if (!fs::is_directory(shm) || DeviceOf(shm) == DeviceOf(source.path())) {
        for (auto _ : state) state.SkipWithError("/dev/shm is no file system of its own here");
        return;
    }
    const fs::path target = shm / ("px-move-target-" + std::to_string(getpid()));
    fs::create_directories(target);
    MoveBackAndForth(state, source.path(), target);
    std::error_code ignored;
    fs::remove_all(target, ignored);
}
BENCHMARK(BM_MoveGigabyteToAnotherFileSystem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

}  // namespace
