// The deflate of the export's pictures, zlib against libdeflate, on the
// pixel rows px --export draws (its scanlines taken back out of its own
// PNG files, filter type 0): the largest corpus piece, and every picture of
// the corpus as the collection export makes them. Each way reports the
// bytes it makes:
//   zlib_bands   the export's own writer (host::WritePalettePng): zlib level 6
//                in bands of rows on the cores this process may use
//   zlib_6       zlib level 6, one stream on one core
//   libdeflate_N libdeflate level N, the whole picture at once on one core
//                (it cannot continue a stream, so it cannot share one
//                between cores)
// The collection's workers each take one core, so one core a picture is
// what a collection pays.
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bench/process_run.h"
#include "bench/scratch_folder.h"
#include "host/common/png_writer.h"

namespace {

namespace fs = std::filesystem;

fs::path Corpus() {
    if (const char* named = std::getenv("PEMBRIX_CORPUS"); named != nullptr && named[0] != '\0') return named;
    return PEMBRIX_SOURCE_DIR "/../shared/corpus";
}

class Scratch : public pxbench::ScratchFolder {
public:
    Scratch() : ScratchFolder("px-deflate-bench") {}
};

// A picture's scanlines as its PNG holds them once inflated, with what the
// writer needs to make them again.
struct Scanlines {
    int width = 0;
    int height = 0;
    int depth = 0;
    std::vector<uint8_t> palette;
    std::vector<uint8_t> bytes;  // height x (1 + packed row)
};

uint32_t Be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

bool ReadScanlines(const fs::path& png, Scanlines& lines) {
    std::ifstream in(png, std::ios::binary);
    const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    std::vector<uint8_t> idat;
    for (std::size_t at = 8; at + 12 <= file.size();) {
        const uint32_t length = Be32(&file[at]);
        const uint8_t* type = &file[at + 4];
        const uint8_t* data = &file[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0) {
            lines.width = static_cast<int>(Be32(data));
            lines.height = static_cast<int>(Be32(data + 4));
            lines.depth = data[8];
            if (data[9] != 3) return false;  // palette pictures only
        }
        if (std::memcmp(type, "PLTE", 4) == 0) lines.palette.assign(data, data + length);
        if (std::memcmp(type, "IDAT", 4) == 0) idat.insert(idat.end(), data, data + length);
        at += 12 + length;
    }
    const std::size_t lineBytes = 1 + (static_cast<std::size_t>(lines.width) * lines.depth + 7) / 8;
    lines.bytes.resize(lineBytes * lines.height);
    uLongf size = lines.bytes.size();
    return lines.width > 0 && uncompress(lines.bytes.data(), &size, idat.data(), idat.size()) == Z_OK &&
           size == lines.bytes.size();
}

// The pictures px --export makes of the pieces, read back once.
std::vector<Scanlines> Pictures(const std::vector<fs::path>& pieces) {
    static Scratch scratch;
    std::vector<Scanlines> pictures;
    for (const fs::path& piece : pieces) {
        const fs::path out = scratch.path() / "piece.png";
        Scanlines lines;
        if (pxbench::RunQuietly({PEMBRIX_PX_BINARY, "--export", piece.string(), out.string()}) == 0 &&
            ReadScanlines(out, lines)) {
            pictures.push_back(std::move(lines));
        }
    }
    return pictures;
}

const std::vector<Scanlines>& LargestPiece() {
    static const std::vector<Scanlines> pictures =
        Pictures({Corpus() / "ans-misc" / "blocktronics_acid_trip.ans"});
    return pictures;
}

const std::vector<Scanlines>& CorpusPictures() {
    static const std::vector<Scanlines> pictures = [] {
        std::vector<fs::path> pieces;
        std::error_code error;
        for (const auto& entry : fs::recursive_directory_iterator(Corpus(), error)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name != "README.md" && name.rfind("LICENSE", 0) != 0) {
                pieces.push_back(entry.path());
            }
        }
        std::sort(pieces.begin(), pieces.end());
        return Pictures(pieces);
    }();
    return pictures;
}

// The palette indexes of row y, one byte a pixel, as the writer takes them.
void Indexes(const Scanlines& lines, int y, uint8_t* row) {
    const std::size_t lineBytes = lines.bytes.size() / lines.height;
    const uint8_t* packed = lines.bytes.data() + y * lineBytes + 1;
    for (int x = 0; x < lines.width; ++x) {
        row[x] = lines.depth == 8 ? packed[x] : (x % 2 == 0 ? packed[x / 2] >> 4 : packed[x / 2] & 0x0F);
    }
}

std::size_t WriterBytes(const Scanlines& lines) {
    static Scratch scratch;
    const fs::path out = scratch.path() / "again.png";
    host::WritePalettePng(out.string(), lines.width, lines.height, lines.palette.data(),
                          static_cast<int>(lines.palette.size() / 3),
                          [&lines](int y, uint8_t* row) { Indexes(lines, y, row); });
    return static_cast<std::size_t>(fs::file_size(out));
}

std::size_t Zlib6Bytes(const Scanlines& lines) {
    uLongf size = compressBound(lines.bytes.size());
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, lines.bytes.data(), lines.bytes.size(), 6);
    return size;
}

std::size_t LibdeflateBytes(const Scanlines& lines, int level) {
    libdeflate_compressor* compressor = libdeflate_alloc_compressor(level);
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(compressor, lines.bytes.size()));
    const std::size_t size =
        libdeflate_zlib_compress(compressor, lines.bytes.data(), lines.bytes.size(), out.data(), out.size());
    libdeflate_free_compressor(compressor);
    return size;
}

enum class Way { WriterBands, Zlib6, Libdeflate6, Libdeflate7, Libdeflate8 };

void Deflate(benchmark::State& state, const std::vector<Scanlines>& pictures, Way way) {
    if (pictures.empty()) {
        state.SkipWithError("no corpus");
        return;
    }
    std::size_t bytes = 0;
    std::size_t raw = 0;
    for (auto _ : state) {
        bytes = 0;
        raw = 0;
        for (const Scanlines& lines : pictures) {
            raw += lines.bytes.size();
            switch (way) {
                case Way::WriterBands: bytes += WriterBytes(lines); break;
                case Way::Zlib6: bytes += Zlib6Bytes(lines); break;
                case Way::Libdeflate6: bytes += LibdeflateBytes(lines, 6); break;
                case Way::Libdeflate7: bytes += LibdeflateBytes(lines, 7); break;
                case Way::Libdeflate8: bytes += LibdeflateBytes(lines, 8); break;
            }
        }
    }
    state.counters["output_bytes"] = static_cast<double>(bytes);
    state.counters["scanline_bytes"] = static_cast<double>(raw);
    state.counters["pictures"] = static_cast<double>(pictures.size());
}

void BM_DeflateLargestPiece(benchmark::State& state, Way way) { Deflate(state, LargestPiece(), way); }
void BM_DeflateCorpusPictures(benchmark::State& state, Way way) { Deflate(state, CorpusPictures(), way); }

#define DEFLATE_WAYS(bench)                                                                                   \
    BENCHMARK_CAPTURE(bench, zlib_bands, Way::WriterBands)->Unit(benchmark::kMillisecond)->UseRealTime();    \
    BENCHMARK_CAPTURE(bench, zlib_6, Way::Zlib6)->Unit(benchmark::kMillisecond)->UseRealTime();              \
    BENCHMARK_CAPTURE(bench, libdeflate_6, Way::Libdeflate6)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(bench, libdeflate_7, Way::Libdeflate7)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK_CAPTURE(bench, libdeflate_8, Way::Libdeflate8)->Unit(benchmark::kMillisecond)->UseRealTime()

DEFLATE_WAYS(BM_DeflateLargestPiece);
DEFLATE_WAYS(BM_DeflateCorpusPictures);

}  // namespace
