// The window's picture scaled on the processor: sharp (whole multiples by
// nearest neighbour, then at most two neighbours blended), and only the
// part of it that a change of the frame touches.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/window/sharp_scaler.h"

namespace {

using host::FrameRect;
using host::PixelLayout;
using host::SharpScaler;

// A frame of RGB pixels, each given as 0xRRGGBB.
std::vector<uint8_t> Frame(const std::vector<uint32_t>& pixels) {
    std::vector<uint8_t> rgb;
    for (uint32_t p : pixels) {
        rgb.push_back(static_cast<uint8_t>(p >> 16));
        rgb.push_back(static_cast<uint8_t>(p >> 8));
        rgb.push_back(static_cast<uint8_t>(p));
    }
    return rgb;
}

std::vector<uint32_t> ScaleAll(const std::vector<uint8_t>& rgb, int frameWidth, int frameHeight, int width,
                               int height, PixelLayout layout = {}) {
    SharpScaler scaler;
    scaler.Resize(frameWidth, frameHeight, width, height);
    std::vector<uint32_t> picture(static_cast<std::size_t>(width) * height, 0xDEADBEEF);
    scaler.Scale(rgb.data(), FrameRect{0, 0, width, height}, reinterpret_cast<uint8_t*>(picture.data()), width * 4,
                 layout);
    return picture;
}

TEST(FrontendWindowScaler, WholeMultiplesStaySharp) {
    const std::vector<uint8_t> rgb = Frame({0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF});
    const std::vector<uint32_t> picture = ScaleAll(rgb, 2, 2, 4, 4);
    EXPECT_EQ(picture, (std::vector<uint32_t>{
                           0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00,
                           0xFF0000, 0xFF0000, 0x00FF00, 0x00FF00,
                           0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF,
                           0x0000FF, 0x0000FF, 0xFFFFFF, 0xFFFFFF,
                       }));
    // Blue first in the window's pixels: the channels go where it wants them.
    const std::vector<uint32_t> swapped = ScaleAll(rgb, 2, 2, 2, 2, PixelLayout{0, 8, 16});
    EXPECT_EQ(swapped, (std::vector<uint32_t>{0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF}));
}

// Three pixels to four (as 720 to 960): enlarged twice to six, then each
// picture pixel a blend of two neighbours where they meet.
TEST(FrontendWindowScaler, OtherSizesBlendOnlyWhereFramePixelsMeet) {
    const std::vector<uint8_t> rgb = Frame({0x000000, 0xFFFFFF, 0x000000});
    EXPECT_EQ(ScaleAll(rgb, 3, 1, 4, 1), (std::vector<uint32_t>{0x000000, 0xBFBFBF, 0xBFBFBF, 0x000000}));

    SharpScaler scaler;
    scaler.Resize(3, 1, 4, 1);
    const FrameRect middle = scaler.PictureRectOf(FrameRect{1, 0, 2, 1});
    EXPECT_EQ(middle.left, 1);
    EXPECT_EQ(middle.right, 3);
    const FrameRect edge = scaler.PictureRectOf(FrameRect{0, 0, 1, 1});
    EXPECT_EQ(edge.left, 0);
    EXPECT_EQ(edge.right, 2);
    EXPECT_TRUE(scaler.PictureRectOf(FrameRect{}).Empty());
}

TEST(FrontendWindowScaler, TheChangedRectBoundsEveryChangedPixel) {
    const std::vector<uint8_t> before = Frame(std::vector<uint32_t>(4 * 3, 0x112233));
    EXPECT_TRUE(host::ChangedRect(before.data(), before.data(), 4, 3).Empty());
    std::vector<uint32_t> pixels(4 * 3, 0x112233);
    pixels[1 * 4 + 2] = 0x112234;
    pixels[2 * 4 + 1] = 0;
    const std::vector<uint8_t> after = Frame(pixels);
    const FrameRect changed = host::ChangedRect(before.data(), after.data(), 4, 3);
    EXPECT_EQ(changed.left, 1);
    EXPECT_EQ(changed.right, 3);
    EXPECT_EQ(changed.top, 1);
    EXPECT_EQ(changed.bottom, 3);

    // Scaling only that part of the picture leaves the rest as it was.
    SharpScaler scaler;
    scaler.Resize(4, 3, 8, 6);
    std::vector<uint32_t> picture(8 * 6, 7);
    scaler.Scale(after.data(), scaler.PictureRectOf(changed), reinterpret_cast<uint8_t*>(picture.data()), 8 * 4,
                 PixelLayout{});
    EXPECT_EQ(picture[0], 7u);
    EXPECT_EQ(picture[2 * 8 + 4], 0x112234u);
    EXPECT_EQ(picture[5 * 8 + 2], 0u);
    EXPECT_EQ(picture[5 * 8 + 7], 7u);
}

}  // namespace
