// Palette pictures as PNG files, written without libpng: the picture's
// scanlines (filter type 0, none: in pictures of few colours it would not
// pay) are cut into bands of rows, and each band is deflated on a core of
// its own, with the 32 KB of scanlines before it as its dictionary. Every
// band but the last ends on a byte boundary (a sync flush), so the bands
// joined make one deflate stream, as good as one written in one go, inside
// one zlib stream whose checksum is combined from the bands'. The bands are
// a fixed number of rows, so the file is the same whatever the number of
// cores.
#include "host/common/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

namespace {

constexpr std::size_t kBandBytes = 512 * 1024;  // scanline bytes a band holds, about
constexpr std::size_t kWindowBytes = 32 * 1024;
constexpr int kLevel = 6;
constexpr unsigned kMostThreads = 8;

struct Layout {
    int width = 0;
    int height = 0;
    int depth = 8;
    std::size_t lineBytes = 0;  // filter byte and packed pixels
    int bandRows = 0;
    int bands = 0;
};

struct Band {
    std::vector<uint8_t> deflated;
    uLong adler = 1;
    uLong length = 0;
    bool failed = false;
    bool done = false;
};

// Eight palette indices of four bits into four bytes, the first index in
// the high bits of the first byte: a word at a time. Each byte then holds
// an index and its right neighbour, and every other byte is kept.
void PackEight(const uint8_t* indices, uint8_t* out) {
    static_assert(std::endian::native == std::endian::little);
    uint64_t word = 0;
    std::memcpy(&word, indices, 8);
    word &= 0x0F0F0F0F0F0F0F0Fu;
    word = ((word << 4) | (word >> 8)) & 0x00FF00FF00FF00FFu;
    word = (word | (word >> 8)) & 0x0000FFFF0000FFFFu;
    word = (word | (word >> 16)) & 0x00000000FFFFFFFFu;
    const auto packed = static_cast<uint32_t>(word);
    std::memcpy(out, &packed, 4);
}

// Scanlines first to last of the picture into out: the filter byte, then
// the palette indices packed at depth bits, the leftmost pixel in the high
// bits.
void Scanlines(const Layout& layout, const std::function<void(int, uint8_t*)>& fillRow, int first,
               int last, std::vector<uint8_t>& row, uint8_t* out) {
    for (int y = first; y < last; ++y, out += layout.lineBytes) {
        fillRow(y, row.data());
        out[0] = 0;
        if (layout.depth == 8) {
            std::copy(row.begin(), row.end(), out + 1);
            continue;
        }
        int x = 0;
        for (; x + 8 <= layout.width; x += 8) PackEight(row.data() + x, out + 1 + x / 2);
        for (; x + 1 < layout.width; x += 2) {
            out[1 + x / 2] = static_cast<uint8_t>((row[x] & 0x0F) << 4 | (row[x + 1] & 0x0F));
        }
        if (layout.width % 2 != 0) {
            out[layout.lineBytes - 1] = static_cast<uint8_t>((row[layout.width - 1] & 0x0F) << 4);
        }
    }
}

// Band b: its scanlines deflated as raw deflate data that follows the bands
// before it.
void DeflateBand(const Layout& layout, const std::function<void(int, uint8_t*)>& fillRow, int b,
                 std::vector<uint8_t>& row, std::vector<uint8_t>& lines, Band& band) {
    const int first = b * layout.bandRows;
    const int last = std::min(layout.height, first + layout.bandRows);
    const int windowRows = static_cast<int>((kWindowBytes + layout.lineBytes - 1) / layout.lineBytes);
    const int from = std::max(0, first - windowRows);
    lines.resize(static_cast<std::size_t>(last - from) * layout.lineBytes);
    Scanlines(layout, fillRow, from, last, row, lines.data());
    const std::size_t before = static_cast<std::size_t>(first - from) * layout.lineBytes;
    const std::size_t dictionary = std::min(before, kWindowBytes);
    band.length = static_cast<uLong>(lines.size() - before);
    band.adler = adler32(1, lines.data() + before, static_cast<uInt>(band.length));

    z_stream stream{};
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        band.failed = true;
        return;
    }
    if (dictionary > 0) {
        deflateSetDictionary(&stream, lines.data() + before - dictionary, static_cast<uInt>(dictionary));
    }
    band.deflated.resize(deflateBound(&stream, band.length) + 16);
    stream.next_in = lines.data() + before;
    stream.avail_in = static_cast<uInt>(band.length);
    const bool final = last == layout.height;
    int status = Z_OK;
    do {
        if (stream.total_out == band.deflated.size()) band.deflated.resize(band.deflated.size() * 2);
        stream.next_out = band.deflated.data() + stream.total_out;
        stream.avail_out = static_cast<uInt>(band.deflated.size() - stream.total_out);
        status = deflate(&stream, final ? Z_FINISH : Z_SYNC_FLUSH);
    } while (status == Z_OK && (final || stream.avail_out == 0));
    // A flush that filled the buffer exactly reports nothing left to do on
    // the next call.
    band.failed = final ? status != Z_STREAM_END
                        : stream.avail_in != 0 || (status != Z_OK && status != Z_BUF_ERROR);
    band.deflated.resize(stream.total_out);
    deflateEnd(&stream);
}

class PngFile {
public:
    explicit PngFile(std::FILE* file) : file_(file) {}

    void Chunk(const char type[4], const uint8_t* data, std::size_t length) {
        std::array<uint8_t, 8> head{};
        Put32(head.data(), static_cast<uint32_t>(length));
        std::copy(type, type + 4, head.begin() + 4);
        uLong crc = crc32(0, head.data() + 4, 4);
        if (length > 0) crc = crc32(crc, data, static_cast<uInt>(length));
        std::array<uint8_t, 4> tail{};
        Put32(tail.data(), static_cast<uint32_t>(crc));
        Write(head.data(), head.size());
        Write(data, length);
        Write(tail.data(), tail.size());
    }
    void Write(const uint8_t* data, std::size_t length) {
        if (ok_ && length > 0) ok_ = std::fwrite(data, 1, length, file_) == length;
    }
    bool ok() const { return ok_; }

    static void Put32(uint8_t* p, uint32_t value) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    }

private:
    std::FILE* file_;
    bool ok_ = true;
};

}  // namespace

bool WritePalettePng(const std::string& path, int width, int height, const uint8_t* paletteRgb,
                     int colours, const std::function<void(int y, uint8_t* row)>& fillRow) {
    if (colours < 1 || colours > 256 || width < 1 || height < 1) return false;
    Layout layout;
    layout.width = width;
    layout.height = height;
    layout.depth = colours <= 16 ? 4 : 8;
    layout.lineBytes = 1 + (static_cast<std::size_t>(width) * layout.depth + 7) / 8;
    layout.bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / layout.lineBytes));
    layout.bands = (height + layout.bandRows - 1) / layout.bandRows;

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    if (!file) return false;
    PngFile png(file.get());
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.Write(kSignature, sizeof kSignature);
    std::array<uint8_t, 13> header{};
    PngFile::Put32(header.data(), static_cast<uint32_t>(width));
    PngFile::Put32(header.data() + 4, static_cast<uint32_t>(height));
    header[8] = static_cast<uint8_t>(layout.depth);
    header[9] = 3;  // colour type: palette; compression, filter, interlace 0
    png.Chunk("IHDR", header.data(), header.size());
    png.Chunk("PLTE", paletteRgb, static_cast<std::size_t>(colours) * 3);

    // Workers take the bands in turn; the bands are written in order as
    // they are done.
    std::vector<Band> bands(static_cast<std::size_t>(layout.bands));
    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable doneSignal;
    auto work = [&] {
        std::vector<uint8_t> row(static_cast<std::size_t>(width), 0);
        std::vector<uint8_t> lines;
        for (int b = next++; b < layout.bands; b = next++) {
            Band result;
            DeflateBand(layout, fillRow, b, row, lines, result);
            std::lock_guard<std::mutex> guard(lock);
            bands[b] = std::move(result);
            bands[b].done = true;
            doneSignal.notify_all();
        }
    };
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const unsigned workers = std::min({cores, kMostThreads, static_cast<unsigned>(layout.bands)});
    std::vector<std::thread> threads;
    if (workers == 1) {
        work();
    } else {
        for (unsigned w = 0; w < workers; ++w) threads.emplace_back(work);
    }

    uLong adler = 1;
    bool failed = false;
    for (int b = 0; b < layout.bands; ++b) {
        std::vector<uint8_t> data;
        {
            std::unique_lock<std::mutex> guard(lock);
            doneSignal.wait(guard, [&] { return bands[b].done; });
            data = std::move(bands[b].deflated);
            failed = failed || bands[b].failed;
            adler = adler32_combine(adler, bands[b].adler, static_cast<z_off_t>(bands[b].length));
        }
        if (b == 0) data.insert(data.begin(), {0x78, 0x9C});  // 32 KB window, default level
        if (b == layout.bands - 1) {
            std::array<uint8_t, 4> check{};
            PngFile::Put32(check.data(), static_cast<uint32_t>(adler));
            data.insert(data.end(), check.begin(), check.end());
        }
        if (!failed) png.Chunk("IDAT", data.data(), data.size());
    }
    for (std::thread& thread : threads) thread.join();
    png.Chunk("IEND", nullptr, 0);
    return !failed && png.ok() && std::fflush(file.get()) == 0;
}

}  // namespace host
