// The frame scaled into the window's pixels on the processor, sharply: as
// if enlarged by nearest neighbour to the smallest whole multiple of its
// size that covers the picture, then smoothed down to the picture (each
// pixel a blend of at most two by two pixels of the enlarged frame). Only
// the rows of the picture that a change of the frame touches are scaled
// again, so a blinking character or a modem's few characters cost a few
// rows; on software OpenGL this costs far less than the renderer's two
// textured passes over the whole window.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/video.h"

namespace host {

// Where a pixel's colour channels go in a 32-bit window pixel.
struct PixelLayout {
    int redShift = 16;
    int greenShift = 8;
    int blueShift = 0;
};

// The part of the frame, in its own pixels, that changed: rows
// [top, bottom) and columns [left, right).
using pc::FrameRect;

// The rectangle of two RGB pictures of the same size that differs.
FrameRect ChangedRect(const uint8_t* before, const uint8_t* after, int width, int height);

class SharpScaler {
public:
    // The frame's size and the picture's size in the window.
    void Resize(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight);
    bool Matches(int frameWidth, int frameHeight, int pictureWidth, int pictureHeight) const;

    // The picture's pixels that show the frame's rectangle.
    FrameRect PictureRectOf(const FrameRect& frameRect) const;
    // Scales the picture's rectangle `area` from the frame (RGB, 3 bytes a
    // pixel, rows of frameWidth) into pixels, whose (0, 0) is the picture's
    // top left and whose rows are pitch bytes apart.
    void Scale(const uint8_t* rgb, const FrameRect& area, uint8_t* pixels, int pitch,
               const PixelLayout& layout);

private:
    // For each picture pixel along an axis: the first frame pixel and the
    // weight (0 to 256) of the next one.
    struct Axis {
        std::vector<int> first;
        std::vector<int> weight;
        void Build(int frameSize, int pictureSize);
    };
    // A frame row scaled across, columns [left, right) of the picture.
    const uint32_t* ScaledRow(const uint8_t* rgb, int frameRow, int left, int right);

    int frameWidth_ = 0;
    int frameHeight_ = 0;
    Axis across_;
    Axis down_;
    std::vector<uint32_t> rows_;
    std::vector<int> rowOfSlot_;
    // A frame row as 32-bit pixels.
    std::vector<uint32_t> unpacked_;
};

}  // namespace host
