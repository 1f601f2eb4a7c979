// PNG files written without libpng. A picture's scanlines (filter type 0,
// none: in pictures of few colours it would not pay) are cut into bands of
// rows, and each band is deflated on a core of its own, with the 32 KB of
// scanlines before it as its dictionary. Every band but the last ends on a
// byte boundary (a sync flush), so the bands joined make one deflate
// stream, as good as one written in one go, inside one zlib stream whose
// checksum is combined from the bands'. The bands are a fixed number of
// rows, so the file is the same whatever the number of cores.
//
// An animated picture (APNG) adds an animation control chunk after the
// header, a frame control chunk before each frame's data, and the data of
// every frame but the first in frame data chunks, all numbered in one
// sequence; a decoder without APNG sees the first frame alone.
#include "host/common/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "host/common/partial_file.h"

namespace host {

namespace {

constexpr std::size_t kBandBytes = 512 * 1024;  // scanline bytes a band holds, about
constexpr std::size_t kWindowBytes = 32 * 1024;
constexpr int kLevel = 6;
constexpr unsigned kMostThreads = 8;

constexpr uint8_t kColourTypeRgb = 2;
constexpr uint8_t kColourTypePalette = 3;

struct Layout {
    int width = 0;
    int height = 0;
    bool rgb = false;
    int depth = 8;              // bits a palette pixel; RGB is 8 bits a sample
    std::size_t lineBytes = 0;  // filter byte and packed pixels
    int bandRows = 0;
    int bands = 0;
};

Layout MakeLayout(int width, int height, bool rgb, int colours) {
    Layout layout;
    layout.width = width;
    layout.height = height;
    layout.rgb = rgb;
    layout.depth = !rgb && colours <= 16 ? 4 : 8;
    const std::size_t pixelBits = rgb ? 24 : static_cast<std::size_t>(layout.depth);
    layout.lineBytes = 1 + (static_cast<std::size_t>(width) * pixelBits + 7) / 8;
    layout.bandRows = static_cast<int>(std::max<std::size_t>(1, kBandBytes / layout.lineBytes));
    layout.bands = (height + layout.bandRows - 1) / layout.bandRows;
    return layout;
}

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
// the pixels; palette indices packed at depth bits, the leftmost pixel in
// the high bits.
void Scanlines(const Layout& layout, const PngRowFill& fillRow, int first, int last, std::vector<uint8_t>& row,
               uint8_t* out) {
    for (int y = first; y < last; ++y, out += layout.lineBytes) {
        fillRow(y, row.data());
        out[0] = 0;
        if (layout.rgb || layout.depth == 8) {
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

std::size_t RowFillBytes(const Layout& layout) {
    return static_cast<std::size_t>(layout.width) * (layout.rgb ? 3 : 1);
}

// Band b: its scanlines deflated as raw deflate data that follows the bands
// before it.
void DeflateBand(const Layout& layout, const PngRowFill& fillRow, int b, std::vector<uint8_t>& row,
                 std::vector<uint8_t>& lines, Band& band) {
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

void Put32(uint8_t* p, uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

void Put16(uint8_t* p, uint16_t value) {
    p[0] = static_cast<uint8_t>(value >> 8);
    p[1] = static_cast<uint8_t>(value);
}

class PngFile {
public:
    explicit PngFile(std::FILE* file) : file_(file) {}

    // A chunk; with a sequence number first when the animation numbers it.
    void Chunk(const char type[4], const uint8_t* data, std::size_t length, bool numbered = false) {
        std::array<uint8_t, 12> head{};
        const std::size_t prefix = numbered ? 4 : 0;
        Put32(head.data(), static_cast<uint32_t>(length + prefix));
        std::copy(type, type + 4, head.begin() + 4);
        if (numbered) Put32(head.data() + 8, sequence_++);
        uLong crc = crc32(0, head.data() + 4, static_cast<uInt>(4 + prefix));
        if (length > 0) crc = crc32(crc, data, static_cast<uInt>(length));
        std::array<uint8_t, 4> tail{};
        Put32(tail.data(), static_cast<uint32_t>(crc));
        Write(head.data(), 8 + prefix);
        Write(data, length);
        Write(tail.data(), tail.size());
    }
    void Write(const uint8_t* data, std::size_t length) {
        if (ok_ && length > 0) ok_ = std::fwrite(data, 1, length, file_) == length;
        if (ok_) written_ += length;
    }
    // The animation control chunk; its frame count may be put in later.
    void AnimationControl(uint32_t frames, unsigned plays) {
        std::array<uint8_t, 8> data{};
        Put32(data.data(), frames);
        Put32(data.data() + 4, plays);
        animationAt_ = written_;
        Chunk("acTL", data.data(), data.size());
    }
    void FrameControl(int x, int y, int width, int height, PngDelay delay) {
        std::array<uint8_t, 22> data{};
        Put32(data.data(), static_cast<uint32_t>(width));
        Put32(data.data() + 4, static_cast<uint32_t>(height));
        Put32(data.data() + 8, static_cast<uint32_t>(x));
        Put32(data.data() + 12, static_cast<uint32_t>(y));
        Put16(data.data() + 16, delay.numerator);
        Put16(data.data() + 18, std::max<uint16_t>(1, delay.denominator));
        data[20] = 0;  // dispose: none, the frame stays under the next
        data[21] = 0;  // blend: source, the frame's pixels replace those under it
        Chunk("fcTL", data.data(), data.size(), true);
    }
    // Frame data: the first frame's in IDAT chunks, the others' numbered.
    void FrameData(bool first, const uint8_t* data, std::size_t length) {
        if (first) Chunk("IDAT", data, length);
        else Chunk("fdAT", data, length, true);
    }
    void Header(int width, int height, const Layout& layout) {
        std::array<uint8_t, 13> header{};
        Put32(header.data(), static_cast<uint32_t>(width));
        Put32(header.data() + 4, static_cast<uint32_t>(height));
        header[8] = static_cast<uint8_t>(layout.depth);
        header[9] = layout.rgb ? kColourTypeRgb : kColourTypePalette;  // compression, filter, interlace 0
        Chunk("IHDR", header.data(), header.size());
    }
    static void Signature(PngFile& png) {
        static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
        png.Write(kSignature, sizeof kSignature);
    }
    // Puts the frame count into the animation control chunk written before.
    bool PatchFrames(uint32_t frames, unsigned plays) {
        if (!ok_ || std::fflush(file_) != 0) return false;
        std::array<uint8_t, 12> data{};
        std::memcpy(data.data(), "acTL", 4);
        Put32(data.data() + 4, frames);
        Put32(data.data() + 8, plays);
        std::array<uint8_t, 4> crc{};
        Put32(crc.data(), static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size()))));
        const long at = static_cast<long>(animationAt_ + 8);
        ok_ = std::fseek(file_, at, SEEK_SET) == 0 && std::fwrite(data.data() + 4, 1, 8, file_) == 8 &&
              std::fwrite(crc.data(), 1, 4, file_) == 4 && std::fseek(file_, 0, SEEK_END) == 0;
        return ok_;
    }
    bool ok() const { return ok_; }
    uint64_t written() const { return written_; }

private:
    std::FILE* file_;
    bool ok_ = true;
    uint32_t sequence_ = 0;
    uint64_t written_ = 0;
    uint64_t animationAt_ = 0;
};

// The picture's (or frame's) scanlines deflated in bands by up to
// kMostThreads workers, written in order as frame data as they are done.
bool WriteBands(PngFile& png, const Layout& layout, const PngRowFill& fillRow, bool firstFrame) {
    std::vector<Band> bands(static_cast<std::size_t>(layout.bands));
    std::atomic<int> next{0};
    std::mutex lock;
    std::condition_variable doneSignal;
    auto work = [&] {
        std::vector<uint8_t> row(RowFillBytes(layout), 0);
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
            Put32(check.data(), static_cast<uint32_t>(adler));
            data.insert(data.end(), check.begin(), check.end());
        }
        if (!failed) png.FrameData(firstFrame, data.data(), data.size());
    }
    for (std::thread& thread : threads) thread.join();
    return !failed;
}

// A still or animated picture in one go: the frames' rectangles must lie
// in the picture, the first one covering it.
bool WritePicture(const std::string& path, int width, int height, bool rgb, const uint8_t* paletteRgb,
                  int colours, const std::vector<PngFrame>& frames, bool animated, unsigned plays) {
    if (width < 1 || height < 1 || frames.empty()) return false;
    if (!rgb && (colours < 1 || colours > 256)) return false;
    for (const PngFrame& frame : frames) {
        if (frame.width < 1 || frame.height < 1 || frame.x < 0 || frame.y < 0 || frame.x + frame.width > width ||
            frame.y + frame.height > height) {
            return false;
        }
    }
    if (frames[0].x != 0 || frames[0].y != 0 || frames[0].width != width || frames[0].height != height) return false;
    // Written beside its name and renamed once whole: a picture that was
    // there stays until then, and a failure leaves nothing.
    PartialFile file;
    std::string error;
    if (!file.Make(path, error)) return false;
    PngFile png(file.file());
    PngFile::Signature(png);
    png.Header(width, height, MakeLayout(width, height, rgb, colours));
    if (animated) png.AnimationControl(static_cast<uint32_t>(frames.size()), plays);
    if (!rgb) png.Chunk("PLTE", paletteRgb, static_cast<std::size_t>(colours) * 3);
    bool failed = false;
    for (std::size_t i = 0; i < frames.size() && !failed; ++i) {
        const PngFrame& frame = frames[i];
        if (animated) png.FrameControl(frame.x, frame.y, frame.width, frame.height, frame.delay);
        failed = !WriteBands(png, MakeLayout(frame.width, frame.height, rgb, colours), frame.fillRow, i == 0);
    }
    png.Chunk("IEND", nullptr, 0);
    if (failed || !png.ok()) {
        if (errno == 0) errno = EIO;
        file.Drop();
        return false;
    }
    return file.Keep(error);
}

}  // namespace

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    PngFrame whole{0, 0, width, height, {}, [rgb, rowBytes](int y, uint8_t* row) {
                       std::memcpy(row, rgb + static_cast<std::size_t>(y) * rowBytes, rowBytes);
                   }};
    return WritePicture(path, width, height, true, nullptr, 0, {whole}, false, 0);
}

bool WritePalettePng(const std::string& path, int width, int height, const uint8_t* paletteRgb, int colours,
                     const PngRowFill& fillRow) {
    return WritePicture(path, width, height, false, paletteRgb, colours, {PngFrame{0, 0, width, height, {}, fillRow}},
                        false, 0);
}

bool WriteAnimatedPalettePng(const std::string& path, int width, int height, const uint8_t* paletteRgb,
                             int colours, const std::vector<PngFrame>& frames, unsigned plays) {
    return WritePicture(path, width, height, false, paletteRgb, colours, frames, true, plays);
}

// ---- The stream of frames.

struct PngFrameStream::State {
    PartialFile file;
    std::unique_ptr<PngFile> png;
    int width = 0;
    int height = 0;
    unsigned plays = 0;
    uint32_t frames = 0;
    // Two deflaters, kept from frame to frame: a quick one for whole
    // screens, a thorough one for the few cells most frames change.
    z_stream small{};
    z_stream large{};
    bool deflaters = false;
    // The frame given last, deflated, waiting for its delay.
    bool pending = false;
    int x = 0;
    int y = 0;
    int frameWidth = 0;
    int frameHeight = 0;
    std::vector<uint8_t> lines;
    std::vector<uint8_t> deflated;
    bool failed = false;

    void WritePending(PngDelay delay) {
        if (!pending) return;
        png->FrameControl(x, y, frameWidth, frameHeight, delay);
        png->FrameData(frames == 0, deflated.data(), deflated.size());
        ++frames;
        pending = false;
    }
    ~State() {
        if (deflaters) {
            deflateEnd(&small);
            deflateEnd(&large);
        }
    }
};

PngFrameStream::PngFrameStream() = default;

PngFrameStream::~PngFrameStream() { Abandon(); }

bool PngFrameStream::Open(const std::string& path, int width, int height, unsigned plays, std::string& error) {
    Abandon();
    auto state = std::make_unique<State>();
    if (!state->file.Make(path, error)) return false;
    if (deflateInit2(&state->small, kLevel, Z_DEFLATED, 15, 4, Z_DEFAULT_STRATEGY) != Z_OK ||
        deflateInit2(&state->large, 1, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "cannot write " + path + ": out of memory";
        return false;
    }
    state->deflaters = true;
    state->width = width;
    state->height = height;
    state->plays = plays;
    state->png = std::make_unique<PngFile>(state->file.file());
    PngFile::Signature(*state->png);
    state->png->Header(width, height, MakeLayout(width, height, true, 0));
    state->png->AnimationControl(0, plays);
    state_ = std::move(state);
    return true;
}

void PngFrameStream::Add(int x, int y, int width, int height, const uint8_t* rgb, std::size_t stride,
                         PngDelay delayBefore) {
    if (!state_ || state_->failed) return;
    State& s = *state_;
    s.WritePending(delayBefore);
    const std::size_t lineBytes = 1 + static_cast<std::size_t>(width) * 3;
    s.lines.resize(lineBytes * height);
    for (int row = 0; row < height; ++row) {
        uint8_t* line = s.lines.data() + row * lineBytes;
        line[0] = 0;
        std::memcpy(line + 1, rgb + row * stride, lineBytes - 1);
    }
    z_stream& stream = s.lines.size() <= 8 * 1024 ? s.small : s.large;
    deflateReset(&stream);
    s.deflated.resize(deflateBound(&stream, s.lines.size()));
    stream.next_in = s.lines.data();
    stream.avail_in = static_cast<uInt>(s.lines.size());
    stream.next_out = s.deflated.data();
    stream.avail_out = static_cast<uInt>(s.deflated.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) {
        s.failed = true;
        return;
    }
    s.deflated.resize(stream.total_out);
    s.pending = true;
    s.x = x;
    s.y = y;
    s.frameWidth = width;
    s.frameHeight = height;
}

bool PngFrameStream::Finish(PngDelay lastDelay, std::string& error) {
    if (!state_) return false;
    State& s = *state_;
    s.WritePending(lastDelay);
    s.png->Chunk("IEND", nullptr, 0);
    if (s.failed || s.frames == 0 || !s.png->PatchFrames(s.frames, s.plays)) {
        error = std::string("cannot write the animated picture: ") + (s.frames == 0 ? "no frame" : std::strerror(errno));
        state_.reset();
        return false;
    }
    const bool kept = s.file.Keep(error);
    state_.reset();
    return kept;
}

void PngFrameStream::Abandon() { state_.reset(); }

}  // namespace host
