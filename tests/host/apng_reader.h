// A small reader of animated PNG files for the tests: the chunks in order,
// the animation's frames (rectangle, delay, ops) in their sequence, and
// each frame's picture as a player shows it, composed over the frames
// before it, as 8-bit RGB. It reads what the programs write (8-bit RGB or
// a palette of 4 or 8 bits, no interlace) and checks the sequence numbers
// and checksums as it goes; anything else fails the read.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace apngtest {

struct Frame {
    int x = 0, y = 0, width = 0, height = 0;
    int delayNumerator = 0, delayDenominator = 0;
    int dispose = 0, blend = 0;
    std::vector<uint8_t> picture;  // the whole canvas after this frame, RGB
    double Seconds() const { return delayDenominator == 0 ? 0.0 : double(delayNumerator) / delayDenominator; }
};

struct Animation {
    int width = 0, height = 0, colourType = 0, depth = 0;
    bool animated = false;  // an acTL chunk came before the image data
    uint32_t frameCount = 0, plays = 0;
    std::vector<uint8_t> palette;
    std::vector<std::string> chunks;  // the chunk types in order
    std::vector<Frame> frames;
    // For a still PNG: its one picture as frames[0].
};

inline uint32_t Get32(const uint8_t* p) { return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]; }

// The rectangle's pixels from its zlib stream, as RGB; false when the data
// does not inflate to the scanlines it must hold.
inline bool DecodeRect(const Animation& a, const std::vector<uint8_t>& data, int width, int height,
                       std::vector<uint8_t>& rgb, std::string& error) {
    const int bits = a.colourType == 2 ? 24 : a.depth;
    const std::size_t lineBytes = 1 + (std::size_t(width) * bits + 7) / 8;
    std::vector<uint8_t> lines(lineBytes * height);
    uLongf size = lines.size();
    if (uncompress(lines.data(), &size, data.data(), data.size()) != Z_OK || size != lines.size()) {
        error = "frame data does not inflate to its scanlines";
        return false;
    }
    rgb.assign(std::size_t(width) * height * 3, 0);
    for (int y = 0; y < height; ++y) {
        const uint8_t* line = &lines[y * lineBytes];
        if (line[0] != 0) {
            error = "filter type " + std::to_string(line[0]) + " (the writer uses none)";
            return false;
        }
        for (int x = 0; x < width; ++x) {
            uint8_t* out = &rgb[(std::size_t(y) * width + x) * 3];
            if (a.colourType == 2) {
                std::memcpy(out, line + 1 + x * 3, 3);
                continue;
            }
            const int index = a.depth == 8 ? line[1 + x] : (line[1 + x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F;
            if (std::size_t(index) * 3 + 3 > a.palette.size()) {
                error = "palette index out of range";
                return false;
            }
            std::memcpy(out, &a.palette[index * 3], 3);
        }
    }
    return true;
}

inline bool ReadAnimation(const std::string& path, Animation& a, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (bytes.size() < 8 || std::memcmp(bytes.data(), kSignature, 8) != 0) {
        error = "no PNG signature";
        return false;
    }
    a = Animation{};
    std::vector<uint8_t> canvas;
    Frame pending;
    bool havePending = false;
    std::vector<uint8_t> data;
    uint32_t sequence = 0;
    auto finishFrame = [&]() {
        if (!havePending) return true;
        std::vector<uint8_t> rgb;
        if (!DecodeRect(a, data, pending.width, pending.height, rgb, error)) return false;
        for (int y = 0; y < pending.height; ++y) {
            std::memcpy(&canvas[(std::size_t(pending.y + y) * a.width + pending.x) * 3], &rgb[std::size_t(y) * pending.width * 3],
                        std::size_t(pending.width) * 3);
        }
        pending.picture = canvas;
        a.frames.push_back(pending);
        havePending = false;
        data.clear();
        return true;
    };
    std::size_t at = 8;
    while (at + 12 <= bytes.size()) {
        const uint32_t length = Get32(&bytes[at]);
        if (at + 12 + length > bytes.size()) {
            error = "chunk runs past the end";
            return false;
        }
        const std::string type(reinterpret_cast<const char*>(&bytes[at + 4]), 4);
        const uint8_t* body = &bytes[at + 8];
        if (crc32(crc32(0, &bytes[at + 4], 4), body, length) != Get32(body + length)) {
            error = type + " chunk's CRC is wrong";
            return false;
        }
        a.chunks.push_back(type);
        at += 12 + length;
        auto numbered = [&]() {
            if (length < 4 || Get32(body) != sequence++) {
                error = type + " out of sequence";
                return false;
            }
            return true;
        };
        if (type == "IHDR") {
            a.width = int(Get32(body));
            a.height = int(Get32(body + 4));
            a.depth = body[8];
            a.colourType = body[9];
            if (body[12] != 0 || !((a.colourType == 2 && a.depth == 8) || (a.colourType == 3 && (a.depth == 4 || a.depth == 8)))) {
                error = "a kind of PNG the writer does not make";
                return false;
            }
            canvas.assign(std::size_t(a.width) * a.height * 3, 0);
        } else if (type == "acTL") {
            a.animated = true;
            a.frameCount = Get32(body);
            a.plays = Get32(body + 4);
        } else if (type == "PLTE") {
            a.palette.assign(body, body + length);
        } else if (type == "fcTL") {
            if (!numbered() || !finishFrame()) return false;
            pending = Frame{};
            pending.width = int(Get32(body + 4));
            pending.height = int(Get32(body + 8));
            pending.x = int(Get32(body + 12));
            pending.y = int(Get32(body + 16));
            pending.delayNumerator = body[20] << 8 | body[21];
            pending.delayDenominator = body[22] << 8 | body[23];
            pending.dispose = body[24];
            pending.blend = body[25];
            if (pending.x + pending.width > a.width || pending.y + pending.height > a.height) {
                error = "frame outside the picture";
                return false;
            }
            havePending = true;
        } else if (type == "IDAT") {
            if (!havePending) {
                // A still picture, or an image that is not part of the animation.
                pending = Frame{};
                pending.width = a.width;
                pending.height = a.height;
                havePending = true;
            }
            data.insert(data.end(), body, body + length);
        } else if (type == "fdAT") {
            if (!numbered()) return false;
            data.insert(data.end(), body + 4, body + length);
        } else if (type == "IEND") {
            return finishFrame() && (!a.animated || a.frames.size() == a.frameCount ||
                                     (error = "acTL counts " + std::to_string(a.frameCount) + " frames, there are " +
                                              std::to_string(a.frames.size()),
                                      false));
        }
    }
    error = "no IEND";
    return false;
}

// The frame shown at `seconds` from the start (the last one after the end).
inline const Frame* FrameAt(const Animation& a, double seconds) {
    double start = 0;
    for (const Frame& frame : a.frames) {
        if (seconds < start + frame.Seconds()) return &frame;
        start += frame.Seconds();
    }
    return a.frames.empty() ? nullptr : &a.frames.back();
}

}  // namespace apngtest
