// px --thumbnail as a file manager runs it, a whole process each time: a
// long piece made here (3000 lines, rendered whole before its first screen
// is taken), the long corpus piece, a BIN screen and a PCX image of the
// corpus, and a ZIP pack made here. The target: a few tens of milliseconds
// for each.
#include <benchmark/benchmark.h>
#include "bench/scratch_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/process_run.h"
#include "tests/host/archive_zip.h"

namespace {

namespace fs = std::filesystem;

const fs::path kCorpus = PEMBRIX_SOURCE_DIR "/../shared/corpus";

// A folder of the benchmark's own.
class Scratch : public pxbench::ScratchFolder {
public:
    Scratch() : ScratchFolder("px-thumbnail-bench") {}
};

Scratch& Folder() {
    static Scratch scratch;
    return scratch;
}

// 3000 lines of 80 cells in changing colours and shades.
std::string MadeArt() {
    std::string art;
    const char shades[] = {'\xB0', '\xB1', '\xB2', '\xDB', ' ', 'x'};
    for (int line = 0; line < 3000; ++line) {
        art += "\x1b[" + std::to_string(30 + line % 8) + ";" + std::to_string(40 + (line / 7) % 8) + "m";
        for (int cell = 0; cell < 80; ++cell) art += shades[(line / 2 + cell) % 6];
    }
    return art;
}

void Thumbnail(benchmark::State& state, const fs::path& in) {
    if (!fs::exists(in)) {
        state.SkipWithError("no input (the corpus?)");
        return;
    }
    const fs::path out = Folder().path() / "thumbnail.png";
    for (auto _ : state) {
        if (pxbench::RunQuietly({PEMBRIX_PX_BINARY, "--thumbnail", "256", in.string(), out.string()}) != 0) {
            state.SkipWithError("px --thumbnail failed");
            return;
        }
    }
}

void BM_ThumbnailOfMadePiece(benchmark::State& state) {
    static const fs::path made = [] {
        const fs::path path = Folder().path() / "MADE.ANS";
        std::ofstream(path, std::ios::binary) << MadeArt();
        return path;
    }();
    Thumbnail(state, made);
}
BENCHMARK(BM_ThumbnailOfMadePiece)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailOfCorpusPiece(benchmark::State& state) {
    Thumbnail(state, kCorpus / "ans-blocktronics/blocktronics_acid_trip.ans");
}
BENCHMARK(BM_ThumbnailOfCorpusPiece)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailOfBinScreen(benchmark::State& state) { Thumbnail(state, kCorpus / "ansilove/bs-alove.bin"); }
BENCHMARK(BM_ThumbnailOfBinScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailOfPcxImage(benchmark::State& state) { Thumbnail(state, kCorpus / "pcx/allegro.pcx"); }
BENCHMARK(BM_ThumbnailOfPcxImage)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThumbnailOfPack(benchmark::State& state) {
    static const fs::path pack = [] {
        const fs::path path = Folder().path() / "PACK.ZIP";
        archive_test::WriteZip(path, {{"FILE_ID.DIZ", "A pack"}, {"B-MADE.ANS", MadeArt()}, {"C-MORE.ANS", MadeArt()}});
        return path;
    }();
    Thumbnail(state, pack);
}
BENCHMARK(BM_ThumbnailOfPack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
