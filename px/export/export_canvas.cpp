// The picture of a canvas is made a row at a time, as the export's own
// picture is: each cell's colours are looked up once, then a glyph row's
// eight dots are made as one word.
#include "px/export/export_canvas.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <fstream>
#include <unordered_map>
#include <vector>

#include "host/common/png_writer.h"
#include "host/common/real_time.h"

namespace px {

namespace {

constexpr std::array<uint64_t, 256> kDotMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int x = 0; x < 8; ++x) {
            if (bits & (0x80 >> x)) masks[bits] |= uint64_t{0xFF} << (8 * x);
        }
    }
    return masks;
}();

uint8_t Dac8(uint8_t value) { return static_cast<uint8_t>((value * 255 + 31) / 63); }

// Each cell's foreground and background as indexes into the picture's
// colours, and those colours (8-bit red, green, blue).
struct CellColours {
    std::vector<uint8_t> foreground;
    std::vector<uint8_t> background;
    std::vector<uint8_t> colours;
    bool fitsPalette = true;
};

CellColours ColoursOf(const ArtCanvas& canvas, const std::array<uint8_t, 48>& standardColours) {
    CellColours result;
    const std::size_t count = canvas.cells.size() / 2;
    result.foreground.resize(count);
    result.background.resize(count);
    if (canvas.trueColours.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            const uint8_t attribute = canvas.cells[i * 2 + 1];
            result.foreground[i] = attribute & 0x0F;
            result.background[i] = canvas.iceColours ? attribute >> 4 : (attribute >> 4) & 7;
        }
        result.colours.assign(standardColours.begin(), standardColours.end());
        if (canvas.ownPalette) {
            for (int i = 0; i < 48; ++i) result.colours[i] = Dac8(canvas.palette[i]);
        }
        return result;
    }
    std::unordered_map<uint32_t, uint8_t> index;
    for (std::size_t i = 0; i < count * 2 && result.fitsPalette; ++i) {
        const uint32_t rgb = canvas.trueColours[i];
        auto [where, added] = index.emplace(rgb, static_cast<uint8_t>(index.size()));
        if (added) {
            if (index.size() > 256) {
                result.fitsPalette = false;
                break;
            }
            result.colours.insert(result.colours.end(), {static_cast<uint8_t>(rgb >> 16),
                                                         static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
        }
        (i % 2 == 0 ? result.foreground : result.background)[i / 2] = where->second;
    }
    if (result.colours.empty()) result.colours.assign(3, 0);
    return result;
}

// Picture row y (before any stretch) as colour indexes; hideBlinking draws
// the cells of bit 7 as their background alone, as the blink phase that is
// off shows them.
void CanvasRow(const ArtCanvas& canvas, const CellColours& colours, const uint8_t* font, pc::CellWidth cellWidth,
               int y, uint8_t* row, bool hideBlinking = false) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    const int height = canvas.fontHeight;
    const std::size_t first = static_cast<std::size_t>(y / height) * canvas.columns;
    const int glyphRow = y % height;
    const int dots = pc::DotsPerCell(cellWidth);
    for (std::size_t cell = first; cell < first + canvas.columns; ++cell, row += dots) {
        const uint8_t character = canvas.cells[cell * 2];
        const uint8_t attribute = canvas.cells[cell * 2 + 1];
        const std::size_t glyph = character + ((canvas.font512 && (attribute & 0x08)) ? 256 : 0);
        const uint8_t bits = hideBlinking && (attribute & 0x80) ? 0 : font[glyph * height + glyphRow];
        const uint8_t foreground = colours.foreground[cell];
        const uint8_t background = colours.background[cell];
        const uint64_t mask = kDotMasks[bits];
        const uint64_t pixels = (foreground * kEveryByte & mask) | (background * kEveryByte & ~mask);
        std::memcpy(row, &pixels, 8);
        if (dots == 9) row[8] = (pc::CellDots(character, bits, cellWidth) & 1) ? foreground : background;
    }
}

}  // namespace

bool WriteCanvasCells(const std::string& path, const ArtCanvas& canvas) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(canvas.cells.data()), static_cast<std::streamsize>(canvas.cells.size()));
    out.close();
    return static_cast<bool>(out);
}

bool WriteCanvasPicture(const std::string& path, const ArtCanvas& source, pc::CellWidth cellWidth,
                        bool legacyAspect, const std::array<uint8_t, 48>& standardColours, bool blink,
                        bool* blinking) {
    // An empty picture is one blank line: a PNG has at least one row.
    ArtCanvas blank;
    const bool empty = source.lines == 0 || source.columns == 0;
    if (empty) {
        blank = source;
        blank.columns = source.columns == 0 ? 80 : source.columns;
        blank.lines = 1;
        blank.cells.assign(static_cast<std::size_t>(blank.columns) * 2, 0);
        for (std::size_t i = 0; i < blank.cells.size(); i += 2) blank.cells[i + 1] = 0x07;
        blank.trueColours.assign(blank.trueColours.empty() ? 0 : blank.cells.size(), 0);
    }
    const ArtCanvas& canvas = empty ? blank : source;
    const CellColours colours = ColoursOf(canvas, standardColours);
    const uint8_t* font = canvas.font.empty() ? pc::VideoFont16() : canvas.font.data();
    const int width = canvas.columns * pc::DotsPerCell(cellWidth);
    const int rows = static_cast<int>(canvas.lines * canvas.fontHeight);
    const int height = legacyAspect ? (rows * 6 + 4) / 5 : rows;
    auto sourceRow = [legacyAspect](int y) { return legacyAspect ? y * 5 / 6 : y; };
    if (colours.fitsPalette && blink && !canvas.iceColours) {
        // The cells that blink, as a rectangle of the picture.
        std::size_t left = canvas.columns, right = 0, top = canvas.lines, bottom = 0;
        for (std::size_t cell = 0; cell < canvas.cells.size() / 2; ++cell) {
            if (!(canvas.cells[cell * 2 + 1] & 0x80)) continue;
            const std::size_t line = cell / canvas.columns;
            const std::size_t column = cell % canvas.columns;
            left = std::min(left, column);
            right = std::max(right, column + 1);
            top = std::min(top, line);
            bottom = std::max(bottom, line + 1);
        }
        if (right > left) {
            // Its rows in the picture: those whose source rows it covers.
            auto firstRowFrom = [legacyAspect](std::size_t source) {
                return static_cast<int>(legacyAspect ? (source * 6 + 4) / 5 : source);
            };
            const int dots = pc::DotsPerCell(cellWidth);
            const int frameTop = firstRowFrom(top * canvas.fontHeight);
            const int frameBottom = std::min(height, firstRowFrom(bottom * canvas.fontHeight));
            const int frameLeft = static_cast<int>(left) * dots;
            const int frameWidth = static_cast<int>(right - left) * dots;
            const host::PngDelay phase{host::kBlinkPhaseNumerator, host::kBlinkPhaseDenominator};
            std::vector<host::PngFrame> frames = {
                {0, 0, width, height, phase,
                 [&](int y, uint8_t* row) { CanvasRow(canvas, colours, font, cellWidth, sourceRow(y), row); }},
                {frameLeft, frameTop, frameWidth, frameBottom - frameTop, phase, [&](int y, uint8_t* row) {
                     // Each thread its own row of the whole width, cut to the frame.
                     thread_local std::vector<uint8_t> full;
                     full.resize(static_cast<std::size_t>(width));
                     CanvasRow(canvas, colours, font, cellWidth, sourceRow(frameTop + y), full.data(), true);
                     std::memcpy(row, full.data() + frameLeft, static_cast<std::size_t>(frameWidth));
                 }}};
            if (blinking != nullptr) *blinking = true;
            return host::WriteAnimatedPalettePng(path, width, height, colours.colours.data(),
                                                 static_cast<int>(colours.colours.size() / 3), frames, 0);
        }
    }
    if (colours.fitsPalette) {
        return host::WritePalettePng(path, width, height, colours.colours.data(),
                                     static_cast<int>(colours.colours.size() / 3), [&](int y, uint8_t* row) {
                                         CanvasRow(canvas, colours, font, cellWidth, sourceRow(y), row);
                                     });
    }
    // More than 256 exact colours: the picture in red, green and blue.
    std::vector<uint8_t> rgb(static_cast<std::size_t>(width) * height * 3);
    const int dots = pc::DotsPerCell(cellWidth);
    for (int y = 0; y < height; ++y) {
        const int from = sourceRow(y);
        const std::size_t first = static_cast<std::size_t>(from / canvas.fontHeight) * canvas.columns;
        const int glyphRow = from % canvas.fontHeight;
        uint8_t* out = rgb.data() + static_cast<std::size_t>(y) * width * 3;
        for (std::size_t cell = first; cell < first + canvas.columns; ++cell) {
            const uint8_t character = canvas.cells[cell * 2];
            const uint8_t bits = font[static_cast<std::size_t>(character) * canvas.fontHeight + glyphRow];
            const uint16_t line = pc::CellDots(character, bits, cellWidth);
            for (int x = 0; x < dots; ++x, out += 3) {
                const uint32_t colour = canvas.trueColours[cell * 2 + ((line & (0x100 >> x)) ? 0 : 1)];
                out[0] = static_cast<uint8_t>(colour >> 16);
                out[1] = static_cast<uint8_t>(colour >> 8);
                out[2] = static_cast<uint8_t>(colour);
            }
        }
    }
    return host::WritePng(path, width, height, rgb.data());
}

}  // namespace px
