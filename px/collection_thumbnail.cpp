/*
 * Turns text cells into a small RGB picture and hands it to the PNG writer. MakeThumbnail cuts the
 * cells to one screen, draws them row by row as colour numbers, widens these to float RGB and,
 * when the picture is too large, runs Shrink twice, first across and then down. Floats are kept
 * through both passes, so rounding to bytes happens once, at the end. No state outlives a call.
 */
#include "px/collection_thumbnail.h"

#include <algorithm>
#include <cmath>

#include "host/common/png_writer.h"
#include "px/export.h"

namespace px {

namespace {

constexpr int kScreenLines = 25;
constexpr int kCellHeight = 16;
// 80 cells of two bytes, the character and then its attribute.
constexpr std::size_t kLineBytes = 160;

// Scales pixels of red, green and blue along the rows (alongRows) or along
// the columns: `count` of them to `target`, in each of the `otherCount`
// columns or rows; each new one the average of the span it covers, a pixel
// partly covered counted by the part. `width` is the row length of the side
// that is not being scaled.
void Shrink(const std::vector<float>& in, int count, int target, int otherCount, bool alongRows,
            int width, std::vector<float>& out) {
    // Source pixels per new one: 640 to 256 gives 2.5, so new pixel 1 covers 2.5 to 5 and takes
    // half of pixel 2 and all of 3 and 4.
    const double step = static_cast<double>(count) / target;
    for (int t = 0; t < target; ++t) {
        const double from = t * step;
        const double to = from + step;
        for (int o = 0; o < otherCount; ++o) {
            double sum[3] = {0, 0, 0};
            // The test against count keeps a span whose end is rounded up from reading past the
            // last pixel.
            for (int s = static_cast<int>(from); s < count && s < to; ++s) {
                const double weight = std::min<double>(s + 1, to) - std::max<double>(s, from);
                const std::size_t at = alongRows ? (static_cast<std::size_t>(o) * width + s) * 3
                                                 : (static_cast<std::size_t>(s) * width + o) * 3;
                for (int c = 0; c < 3; ++c) sum[c] += weight * in[at + c];
            }
            // Scaling along rows makes the output rows target long; scaling along columns leaves
            // them at width.
            const std::size_t to_at = alongRows ? (static_cast<std::size_t>(o) * target + t) * 3
                                                : (static_cast<std::size_t>(t) * width + o) * 3;
            for (int c = 0; c < 3; ++c) out[to_at + c] = static_cast<float>(sum[c] / step);
        }
    }
}

}  // namespace

Thumbnail MakeThumbnail(const std::vector<uint8_t>& cells, pc::CellWidth cellWidth, int size) {
    std::vector<uint8_t> screen(cells.begin(), cells.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                    cells.size(), kScreenLines * kLineBytes)));
    // An empty piece is one blank line, as its picture is.
    if (screen.empty()) {
        for (int column = 0; column < 80; ++column) screen.insert(screen.end(), {' ', 0x07});
    }
    const int width = 80 * pc::DotsPerCell(cellWidth);
    // Whole lines only: 4000 bytes give 25 lines, 400 pixels high.
    const int height = static_cast<int>(screen.size() / kLineBytes) * kCellHeight;
    const auto colours = TextColours();
    std::vector<float> pixels(static_cast<std::size_t>(width) * height * 3);
    std::vector<uint8_t> row(static_cast<std::size_t>(width) + 8);
    for (int y = 0; y < height; ++y) {
        PictureRow(screen, cellWidth, y, row.data());
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < 3; ++c) {
                // Each byte of row is an index into colours, three bytes an entry.
                pixels[(static_cast<std::size_t>(y) * width + x) * 3 + c] = colours[row[x] * 3 + c];
            }
        }
    }
    Thumbnail thumbnail;
    const int longSide = std::max(width, height);
    if (size >= longSide) {
        thumbnail.width = width;
        thumbnail.height = height;
    } else {
        const double scale = static_cast<double>(size) / longSide;
        // At least one pixel a side: 640 by 16 at size 16 has a height of 0.4, which rounds to 0.
        thumbnail.width = std::max(1, static_cast<int>(std::lround(width * scale)));
        thumbnail.height = std::max(1, static_cast<int>(std::lround(height * scale)));
        std::vector<float> narrow(static_cast<std::size_t>(thumbnail.width) * height * 3);
        Shrink(pixels, width, thumbnail.width, height, true, width, narrow);
        std::vector<float> small(static_cast<std::size_t>(thumbnail.width) * thumbnail.height * 3);
        // The rows of narrow are already thumbnail.width long, so that is the row length here.
        Shrink(narrow, height, thumbnail.height, thumbnail.width, false, thumbnail.width, small);
        pixels = std::move(small);
    }
    thumbnail.rgb.resize(pixels.size());
    std::transform(pixels.begin(), pixels.end(), thumbnail.rgb.begin(), [](float value) {
        // Rounded and clamped before the cast, which would otherwise cut off fractions.
        return static_cast<uint8_t>(std::clamp(std::lround(value), 0L, 255L));
    });
    return thumbnail;
}

// Needs rgb to hold width * height * 3 bytes, as MakeThumbnail leaves it.
bool WriteThumbnail(std::FILE* file, const Thumbnail& thumbnail) {
    return host::WritePng(file, thumbnail.width, thumbnail.height, thumbnail.rgb.data());
}

}  // namespace px
