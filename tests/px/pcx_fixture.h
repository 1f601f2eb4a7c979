// PCX files built in code: a header with the fields the viewer reads, image
// data as literal bytes or run-length encoded, and the 256-colour palette
// behind its marker byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace pxtest {

struct PcxFields {
    uint8_t manufacturer = 10;
    uint8_t version = 5;
    uint8_t encoding = 1;
    uint16_t horizontal = 320;
    uint16_t vertical = 200;
    uint8_t planes = 1;
    uint16_t bytesPerLine = 320;
    // Up to 48 bytes at offset 16.
    std::vector<uint8_t> palette16 = {};
    // 0: the bits the planes call for, 1 with four planes and 8 otherwise.
    uint8_t bitsPerPixel = 0;
    // The window, corners included: 320x200 unless changed.
    uint16_t xMin = 0;
    uint16_t yMin = 0;
    uint16_t xMax = 319;
    uint16_t yMax = 199;
};

inline void PutWord(std::string& bytes, std::size_t at, uint16_t value) {
    bytes[at] = static_cast<char>(value & 0xFF);
    bytes[at + 1] = static_cast<char>(value >> 8);
}

inline std::string PcxHeaderBytes(const PcxFields& f) {
    std::string h(128, '\0');
    h[0] = static_cast<char>(f.manufacturer);
    h[1] = static_cast<char>(f.version);
    h[2] = static_cast<char>(f.encoding);
    h[3] = static_cast<char>(f.bitsPerPixel != 0 ? f.bitsPerPixel : (f.planes == 4 ? 1 : 8));
    PutWord(h, 4, f.xMin);
    PutWord(h, 6, f.yMin);
    PutWord(h, 8, f.xMax);
    PutWord(h, 10, f.yMax);
    PutWord(h, 12, f.horizontal);
    PutWord(h, 14, f.vertical);
    for (std::size_t i = 0; i < f.palette16.size() && i < 48; ++i) {
        h[16 + i] = static_cast<char>(f.palette16[i]);
    }
    h[65] = static_cast<char>(f.planes);
    PutWord(h, 66, f.bytesPerLine);
    return h;
}

// The palette every 256-colour fixture carries: entry i is (i, 255 - i,
// i XOR 55h), 8 bits a component.
inline std::string Palette256() {
    std::string palette;
    for (int i = 0; i < 256; ++i) {
        palette += static_cast<char>(i);
        palette += static_cast<char>(255 - i);
        palette += static_cast<char>(i ^ 0x55);
    }
    return palette;
}

inline std::string Pcx256(const PcxFields& f, const std::string& data) {
    return PcxHeaderBytes(f) + data + '\x0C' + Palette256();
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int v : values) bytes += static_cast<char>(v);
    return bytes;
}

// Run-length encodes pixels as one stream, so runs go on across row ends:
// runs of up to 63 equal bytes, and single bytes of C0h or more as runs.
inline std::string EncodeRuns(const std::vector<uint8_t>& pixels) {
    std::string out;
    for (std::size_t i = 0; i < pixels.size();) {
        std::size_t n = 1;
        while (i + n < pixels.size() && pixels[i + n] == pixels[i] && n < 63) ++n;
        if (n > 1 || pixels[i] >= 0xC0) out += static_cast<char>(0xC0 | n);
        out += static_cast<char>(pixels[i]);
        i += n;
    }
    return out;
}

}  // namespace pxtest
