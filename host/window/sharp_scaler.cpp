/*
 * Scales an RGB frame into 32-bit window pixels and limits the work to the part that changed.
 * Resize must come first: it builds a table for each axis that gives every picture pixel its frame
 * pixel and blend weight. ChangedRect finds what differs between two frames, PictureRectOf carries
 * that over to picture pixels, and Scale redraws the resulting area, blending along rows in
 * ScaledRow and then between two rows. Colours are held as 0xRRGGBB until Scale stores them in the
 * window's layout.
 */
#include "host/window/sharp_scaler.h"

#include <algorithm>
#include <cstring>

namespace host {
namespace {

// Mixes in weight/256 of b. Red and blue share one multiplication, since the empty byte between
// them takes blue's overflow and the mask then drops the fractions. The two factors add up to 256,
// so no channel spills into the next: 255 and 0 at weight 64 give 255 * 192 >> 8 = 191.
uint32_t Blend(uint32_t a, uint32_t b, int weight) {
    if (weight == 0) return a;
    const uint32_t keep = static_cast<uint32_t>(256 - weight);
    const uint32_t take = static_cast<uint32_t>(weight);
    const uint32_t redBlue = (((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * take) >> 8) & 0xFF00FFu;
    const uint32_t green = (((a & 0x00FF00u) * keep + (b & 0x00FF00u) * take) >> 8) & 0x00FF00u;
    return redBlue | green;
}

}  // namespace

FrameRect ChangedRect(const uint8_t* before, const uint8_t* after, int width, int height) {
    // Starts inside out, so the first differing row sets every edge; a bottom still 0 at the end
    // means that no row differed.
    FrameRect rect{width, height, 0, 0};
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 3;
    for (int row = 0; row < height; ++row) {
        const uint8_t* a = before + row * rowBytes;
        const uint8_t* b = after + row * rowBytes;
        if (std::memcmp(a, b, rowBytes) == 0) continue;
        rect.top = std::min(rect.top, row);
        rect.bottom = row + 1;
        // Neither search needs a bound, because the row is known to differ in at least one pixel.
        int left = 0;
        while (std::memcmp(a + left * 3, b + left * 3, 3) == 0) ++left;
        int right = width;
        while (std::memcmp(a + (right - 1) * 3, b + (right - 1) * 3, 3) == 0) --right;
        rect.left = std::min(rect.left, left);
        rect.right = std::max(rect.right, right);
    }
    if (rect.bottom == 0) return FrameRect{};
    return rect;
}

void SharpScaler::Axis::Build(int frameSize, int pictureSize) {
    first.assign(static_cast<std::size_t>(pictureSize), 0);
    weight.assign(static_cast<std::size_t>(pictureSize), 0);
    // Rounded up, so the enlarged frame is never smaller than the picture: 400 rows shown on 720
    // give 2, thus 800. frameSize must not be 0.
    const int multiple = std::max(1, (pictureSize + frameSize - 1) / frameSize);
    const int enlarged = frameSize * multiple;
    for (int at = 0; at < pictureSize; ++at) {
        // The centre of the picture pixel on the enlarged frame, in 1/256ths,
        // as a linear filter samples it.
        const int64_t centre = (2 * static_cast<int64_t>(at) + 1) * enlarged * 128 / pictureSize - 128;
        const int64_t clamped = std::clamp<int64_t>(centre, 0, (enlarged - 1) * 256);
        const int low = static_cast<int>(clamped >> 8);
        const int high = std::min(low + 1, enlarged - 1);
        first[at] = low / multiple;
        // Two enlarged pixels cut from the same frame pixel need no blend. With 400 rows on 720,
        // picture row 0 samples at 14, between enlarged rows 0 and 1, both frame row 0: weight 0.
        // Row 1 samples at 298, between enlarged rows 1 and 2, so it takes 42/256 of frame row 1.
        // At the last enlarged pixel high equals low, so a nonzero weight means that a next frame
        // pixel exists.
        weight[at] = high / multiple == low / multiple ? 0 : static_cast<int>(clamped & 255);
    }
}

void SharpScaler::Resize(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight) {
    frameWidth_ = frameWidth;
    frameHeight_ = frameHeight;
    across_.Build(frameWidth, pictureWidth);
    down_.Build(frameHeight, pictureHeight);
    rows_.assign(static_cast<std::size_t>(pictureWidth) * 2, 0);
    // One more than the frame's width, as ScaledRow reads column + 1 even where its weight is 0.
    unpacked_.assign(static_cast<std::size_t>(frameWidth) + 1, 0);
    rowOfSlot_.assign(2, -1);
}

bool SharpScaler::Matches(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight) const {
    // The picture's size is not stored separately; the lengths of the tables stand for it.
    return frameWidth == frameWidth_ && frameHeight == frameHeight_ &&
           static_cast<int>(across_.first.size()) == pictureWidth &&
           static_cast<int>(down_.first.size()) == pictureHeight;
}

FrameRect SharpScaler::PictureRectOf(const FrameRect& frameRect) const {
    FrameRect area;
    if (frameRect.Empty()) return area;
    auto span = [](const Axis& axis, int from, int to, int& begin, int& end) {
        const int size = static_cast<int>(axis.first.size());
        // Stays empty when no picture pixel samples the changed part, which can happen when the
        // frame is shrunk.
        begin = size;
        end = 0;
        for (int at = 0; at < size; ++at) {
            const int low = axis.first[at];
            // A pixel that blends in the next frame pixel must be redrawn when only that one
            // changes.
            const int high = axis.weight[at] != 0 ? low + 1 : low;
            if (high >= from && low < to) {
                begin = std::min(begin, at);
                end = at + 1;
            }
        }
    };
    span(across_, frameRect.left, frameRect.right, area.left, area.right);
    span(down_, frameRect.top, frameRect.bottom, area.top, area.bottom);
    return area;
}

const uint32_t* SharpScaler::ScaledRow(const uint8_t* rgb, int frameRow, int left, int right) {
    // Two slots: a picture row blends at most two frame rows, and the rows
    // go down in order, so the one needed is mostly the one made last.
    const std::size_t width = across_.first.size();
    for (int slot = 0; slot < 2; ++slot) {
        // The slot remembers its row but not its columns, so left and right must stay the same
        // until the slots are cleared.
        if (rowOfSlot_[slot] == frameRow) return rows_.data() + slot * width;
    }
    // Spares the row just above, which Scale may still hold as the upper one: if slot 0 has row 7,
    // row 8 goes to slot 1.
    const int slot = rowOfSlot_[0] == frameRow - 1 ? 1 : 0;
    rowOfSlot_[slot] = frameRow;
    uint32_t* out = rows_.data() + slot * width;
    const uint8_t* source = rgb + static_cast<std::size_t>(frameRow) * frameWidth_ * 3;
    for (int column = 0; column < frameWidth_; ++column) {
        const uint8_t* p = source + column * 3;
        unpacked_[column] = static_cast<uint32_t>(p[0]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[2];
    }
    // One past the last frame pixel, for the blend at the right edge.
    unpacked_[frameWidth_] = unpacked_[frameWidth_ - 1];
    const uint32_t* pixel = unpacked_.data();
    for (int at = left; at < right; ++at) {
        const int column = across_.first[at];
        out[at] = Blend(pixel[column], pixel[column + 1], across_.weight[at]);
    }
    return out;
}

void SharpScaler::Scale(const uint8_t* rgb, const FrameRect& area, uint8_t* pixels, int pitch,
                        const PixelLayout& layout) {
    if (area.Empty()) return;
    // The rows scaled across are good for this call only.
    rowOfSlot_.assign(2, -1);
    // The window's layout is then the one used inside, and whole rows can be copied with memcpy.
    const bool plain = layout.redShift == 16 && layout.greenShift == 8 && layout.blueShift == 0;
    const std::size_t bytes = static_cast<std::size_t>(area.right - area.left) * 4;
    for (int y = area.top; y < area.bottom; ++y) {
        const int frameRow = down_.first[y];
        const int weight = down_.weight[y];
        auto* out = reinterpret_cast<uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y) * pitch);
        // A row like the one above it (most rows, when the frame is
        // enlarged by a whole multiple) is copied.
        if (plain && weight == 0 && y > area.top && down_.first[y - 1] == frameRow && down_.weight[y - 1] == 0) {
            // y > area.top means that this call has already written the row above in these
            // columns.
            std::memcpy(out + area.left, reinterpret_cast<uint32_t*>(pixels + static_cast<std::ptrdiff_t>(y - 1) * pitch) + area.left, bytes);
            continue;
        }
        const uint32_t* upper = ScaledRow(rgb, frameRow, area.left, area.right);
        if (plain && weight == 0) {
            std::memcpy(out + area.left, upper + area.left, bytes);
            continue;
        }
        // Two rows of slots: the lower row never takes the upper one's.
        const uint32_t* lower = weight != 0 ? ScaledRow(rgb, frameRow + 1, area.left, area.right) : upper;
        for (int x = area.left; x < area.right; ++x) {
            const uint32_t colour = Blend(upper[x], lower[x], weight);
            if (plain) {
                out[x] = colour;
            } else {
                out[x] = (colour >> 16 & 0xFF) << layout.redShift | (colour >> 8 & 0xFF) << layout.greenShift |
                         (colour & 0xFF) << layout.blueShift;
            }
        }
    }
}

}  // namespace host
