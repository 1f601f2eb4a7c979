// px --export as a whole process: the long corpus piece (640x52256 pixels)
// to a picture and to cells, and a long picture made here, so that the
// figures do not need the corpus. Reports the picture's size in bytes.
#include <benchmark/benchmark.h>
#include "bench/scratch_folder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/process_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kPiece = PEMBRIX_SOURCE_DIR "/../shared/corpus/ans-blocktronics/blocktronics_acid_trip.ans";
// The same artwork in six formats, beside the source tree or beside the
// folder that holds it.
const fs::path kAnsilove = fs::exists(PEMBRIX_SOURCE_DIR "/../shared/corpus")
                               ? fs::path(PEMBRIX_SOURCE_DIR "/../shared/corpus/ansilove")
                               : fs::path(PEMBRIX_SOURCE_DIR "/../../shared/corpus/ansilove");

// A folder of the benchmark's own.
class Scratch : public pxbench::ScratchFolder {
public:
    Scratch() : ScratchFolder("px-export-bench") {}
};

// 3000 lines of 80 cells in changing colours and shades: 48000 pixel rows.
fs::path MadeArt(const fs::path& directory) {
    std::string art;
    const char shades[] = {'\xB0', '\xB1', '\xB2', '\xDB', ' ', 'x'};
    for (int line = 0; line < 3000; ++line) {
        for (int cell = 0; cell < 80; cell += 8) {
            art += "\x1b[" + std::to_string(30 + (line / 3 + cell) % 8) + ";" +
                   std::to_string(40 + (line / 7) % 8) + "m";
            for (int k = 0; k < 8; ++k) art += shades[(line / 2 + cell + k) % 6];
        }
    }
    const fs::path path = directory / "MADE.ANS";
    std::ofstream(path, std::ios::binary) << art;
    return path;
}

void Export(benchmark::State& state, const fs::path& in, const char* outName) {
    static Scratch scratch;
    const fs::path out = scratch.path() / outName;
    for (auto _ : state) {
        if (pxbench::RunQuietly({PEMBRIX_PX_BINARY, "--export", in.string(), out.string()}) != 0) {
            state.SkipWithError("px --export failed");
            return;
        }
    }
    state.counters["output_bytes"] = static_cast<double>(fs::file_size(out));
}

void BM_ExportPieceToPicture(benchmark::State& state) {
    if (!fs::exists(kPiece)) {
        state.SkipWithError("no corpus piece");
        return;
    }
    Export(state, kPiece, "piece.png");
}
BENCHMARK(BM_ExportPieceToPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportPieceToCells(benchmark::State& state) {
    if (!fs::exists(kPiece)) {
        state.SkipWithError("no corpus piece");
        return;
    }
    Export(state, kPiece, "piece.bin");
}
BENCHMARK(BM_ExportPieceToCells)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ExportMadeArtToPicture(benchmark::State& state) {
    static Scratch art;
    static const fs::path made = MadeArt(art.path());
    Export(state, made, "made.png");
}
BENCHMARK(BM_ExportMadeArtToPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// A compressed XBin of 3000 lines of 160 cells with its own palette and an
// 8x16 font, in runs of every kind: 48000 pixel rows of 1280 pixels.
fs::path MadeXBin(const fs::path& directory) {
    std::string xbin = "XBIN\x1A";
    xbin += {static_cast<char>(160), '\0', static_cast<char>(3000 & 0xFF), static_cast<char>(3000 >> 8), 16, 0x0F};
    for (int i = 0; i < 48; ++i) xbin += static_cast<char>((i * 7) % 64);
    for (int i = 0; i < 4096; ++i) xbin += static_cast<char>((i * 37) ^ (i >> 4));
    for (int line = 0; line < 3000; ++line) {
        for (int cell = 0; cell < 160; cell += 40) {
            xbin += static_cast<char>(0xC0 | 9);  // ten cells alike
            xbin += {'\xB1', static_cast<char>(line + cell)};
            xbin += static_cast<char>(0x40 | 9);  // one character, ten attributes
            xbin += '\xDB';
            for (int k = 0; k < 10; ++k) xbin += static_cast<char>(line * 3 + k);
            xbin += static_cast<char>(0x80 | 9);  // one attribute, ten characters
            xbin += static_cast<char>(line);
            for (int k = 0; k < 10; ++k) xbin += static_cast<char>('a' + k);
            xbin += static_cast<char>(9);  // ten raw cells
            for (int k = 0; k < 10; ++k) xbin += {static_cast<char>('0' + k), static_cast<char>(k * 17)};
        }
    }
    const fs::path path = directory / "MADE.XB";
    std::ofstream(path, std::ios::binary) << xbin;
    return path;
}

void BM_ExportMadeXBinToPicture(benchmark::State& state) {
    static Scratch art;
    static const fs::path made = MadeXBin(art.path());
    Export(state, made, "made-xb.png");
}
BENCHMARK(BM_ExportMadeXBinToPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

// The corpus artwork in each format, to a picture.
void BM_ExportAnsiloveToPicture(benchmark::State& state, const char* name) {
    const fs::path piece = kAnsilove / name;
    if (!fs::exists(piece)) {
        state.SkipWithError("no corpus piece");
        return;
    }
    Export(state, piece, "ansilove.png");
}
BENCHMARK_CAPTURE(BM_ExportAnsiloveToPicture, ans, "bs-alove.ans")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportAnsiloveToPicture, xb, "bs-alove.xb")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportAnsiloveToPicture, adf, "bs-alove.adf")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportAnsiloveToPicture, tnd, "bs-alove.tnd")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_ExportAnsiloveToPicture, pcb, "bs-alove.pcb")->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
