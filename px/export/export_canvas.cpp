// The picture of a canvas is made a row at a time: each cell's colours are
// looked up once, then a glyph row's eight dots are made as one word.
#include "px/export/export_canvas.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "host/common/png_writer.h"
#include "host/common/real_time.h"
#include "platform/video.h"

namespace px {

namespace {

// Turns a canvas of cells or an indexed image into a PiecePicture: a size, a colour table and a
// function that fills one row when asked. CanvasPicture gathers what the rows need in a
// CanvasRows, and TakeColours decides whether IndexRow can serve them from a table or RgbRow must
// give exact colours; an empty table marks the latter to the writers. Rows only read that shared
// state, so their order does not matter. Pictures point into the caller's canvas or image, which
// must stay alive and unchanged while rows are drawn.
constexpr std::array<uint64_t, 256> kDotMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int x = 0; x < 8; ++x) {
            // Bit 0x80 is the leftmost dot and fills the lowest byte, which a little-endian store
            // puts first: 0xC0 gives 0xFFFF in the low two bytes, the two left pixels.
            if (bits & (0x80 >> x)) masks[bits] |= uint64_t{0xFF} << (8 * x);
        }
    }
    return masks;
}();

// Widens a 6-bit level to 8 bits with rounding: 63 gives 255, and 32 gives 8191 / 63 = 130.
uint8_t Dac8(uint8_t value) { return static_cast<uint8_t>((value * 255 + 31) / 63); }

// What the rows of a canvas's picture read: the cells, each cell's
// foreground and background as indexes into the picture's colours, and
// those colours (8-bit red, green, blue).
struct CanvasRows {
    ArtCanvas blank;  // the one blank line of an empty canvas
    // Points to the caller's canvas or to blank above in the same object, so a copied CanvasRows
    // could point into the one it was copied from.
    const ArtCanvas* canvas = nullptr;
    const uint8_t* font = nullptr;
    pc::CellWidth cellWidth = pc::CellWidth::EightDots;
    bool legacyAspect = false;
    bool hideBlinking = false;
    int scanLines = 400;
    std::vector<uint8_t> foreground;
    std::vector<uint8_t> background;
    std::vector<uint8_t> colours;
    // False once a 257th colour turns up; colours is then empty, the index vectors are incomplete,
    // and RgbRow must be used.
    bool fitsPalette = true;
};

void TakeColours(CanvasRows& rows, std::size_t count, const std::array<uint8_t, 48>& standardColours) {
    const ArtCanvas& canvas = *rows.canvas;
    rows.foreground.resize(count);
    rows.background.resize(count);
    if (canvas.trueColours.empty()) {
        for (std::size_t i = 0; i < count; ++i) {
            const uint8_t attribute = canvas.cells[i * 2 + 1];
            rows.foreground[i] = attribute & 0x0F;
            // Bit 7 is part of the background under iCE colours and is left out otherwise: 0x9E
            // gives foreground 14 and background 9, or background 1 without iCE.
            rows.background[i] = canvas.iceColours ? attribute >> 4 : (attribute >> 4) & 7;
        }
        rows.colours.assign(standardColours.begin(), standardColours.end());
        if (canvas.ownPalette) {
            for (int i = 0; i < 48; ++i) rows.colours[i] = Dac8(canvas.palette[i]);
        }
        return;
    }
    std::unordered_map<uint32_t, uint8_t> index;
    // Two colours a cell, foreground at the even places and background at the odd ones; i / 2 is
    // the cell.
    for (std::size_t i = 0; i < count * 2; ++i) {
        const uint32_t rgb = canvas.trueColours[i];
        auto [where, added] = index.emplace(rgb, static_cast<uint8_t>(index.size()));
        if (added) {
            if (index.size() > 256) {
                rows.fitsPalette = false;
                rows.colours.clear();
                return;
            }
            rows.colours.insert(rows.colours.end(),
                                {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb)});
        }
        (i % 2 == 0 ? rows.foreground : rows.background)[i / 2] = where->second;
    }
    // An empty table tells the writers that rows are exact colours, so an indexed picture must
    // have one entry at least.
    if (rows.colours.empty()) rows.colours.assign(3, 0);
}

int SourceRow(const CanvasRows& rows, int y) {
    return rows.legacyAspect ? UnstretchedRow(y, rows.cellWidth == pc::CellWidth::NineDots, rows.scanLines) : y;
}

// Picture row y as colour indexes.
void IndexRow(const CanvasRows& rows, int y, uint8_t* row) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    const ArtCanvas& canvas = *rows.canvas;
    y = SourceRow(rows, y);
    const int height = canvas.fontHeight;
    const std::size_t first = static_cast<std::size_t>(y / height) * canvas.columns;
    const int glyphRow = y % height;
    const int dots = pc::DotsPerCell(rows.cellWidth);
    for (std::size_t cell = first; cell < first + canvas.columns; ++cell, row += dots) {
        const uint8_t character = canvas.cells[cell * 2];
        const uint8_t attribute = canvas.cells[cell * 2 + 1];
        const std::size_t glyph = character + ((canvas.font512 && (attribute & 0x08)) ? 256 : 0);
        // No bits set leaves the cell in its background colour, which is how the hidden phase of
        // blinking is drawn.
        const uint8_t bits = rows.hideBlinking && (attribute & 0x80) ? 0 : rows.font[glyph * height + glyphRow];
        const uint8_t foreground = rows.foreground[cell];
        const uint8_t background = rows.background[cell];
        const uint64_t mask = kDotMasks[bits];
        // The product repeats the index in all eight bytes, 7 becoming 0x0707070707070707, and the
        // mask picks the foreground or background byte for each dot.
        const uint64_t pixels = (foreground * kEveryByte & mask) | (background * kEveryByte & ~mask);
        std::memcpy(row, &pixels, 8);
        if (dots == 9) row[8] = (pc::CellDots(character, bits, rows.cellWidth) & 1) ? foreground : background;
    }
}

// Picture row y in exact colours, for more than a palette holds.
void RgbRow(const CanvasRows& rows, int y, uint8_t* out) {
    const ArtCanvas& canvas = *rows.canvas;
    y = SourceRow(rows, y);
    const std::size_t first = static_cast<std::size_t>(y / canvas.fontHeight) * canvas.columns;
    const int glyphRow = y % canvas.fontHeight;
    const int dots = pc::DotsPerCell(rows.cellWidth);
    for (std::size_t cell = first; cell < first + canvas.columns; ++cell) {
        const uint8_t character = canvas.cells[cell * 2];
        const uint8_t bits = rows.font[static_cast<std::size_t>(character) * canvas.fontHeight + glyphRow];
        const uint16_t line = pc::CellDots(character, bits, rows.cellWidth);
        for (int x = 0; x < dots; ++x, out += 3) {
            // The leftmost dot is bit 8 of line, so dot x is 0x100 >> x; the ninth, used only in
            // nine-dot cells, is bit 0.
            const uint32_t colour = canvas.trueColours[cell * 2 + ((line & (0x100 >> x)) ? 0 : 1)];
            out[0] = static_cast<uint8_t>(colour >> 16);
            out[1] = static_cast<uint8_t>(colour >> 8);
            out[2] = static_cast<uint8_t>(colour);
        }
    }
}

}  // namespace

PiecePicture CanvasPicture(const ArtCanvas& source, const PieceLook& look,
                           const std::array<uint8_t, 48>& standardColours, uint32_t lines, bool hideBlinking) {
    // Shared, because the row function outlives this call and copies of the picture must read the
    // same rows.
    auto rows = std::make_shared<CanvasRows>();
    rows->canvas = &source;
    // An empty canvas still needs a picture of at least one line: character 0 in attribute 0x07,
    // 80 columns wide when it has no width, with the source's font and palette kept.
    if (source.lines == 0 || source.columns == 0) {
        ArtCanvas& blank = rows->blank;
        blank = source;
        blank.columns = source.columns == 0 ? 80 : source.columns;
        blank.lines = 1;
        blank.cells.assign(static_cast<std::size_t>(blank.columns) * 2, 0);
        for (std::size_t i = 0; i < blank.cells.size(); i += 2) blank.cells[i + 1] = 0x07;
        blank.trueColours.assign(blank.trueColours.empty() ? 0 : blank.cells.size(), 0);
        rows->canvas = &blank;
    }
    const ArtCanvas& canvas = *rows->canvas;
    // UINT32_MAX asks for the whole canvas, and 0 still gives one line.
    lines = std::max<uint32_t>(1, std::min(lines, canvas.lines));
    rows->font = canvas.font.empty() ? pc::VideoFont16() : canvas.font.data();
    rows->cellWidth = look.nineDots ? pc::CellWidth::NineDots : pc::CellWidth::EightDots;
    rows->legacyAspect = look.legacyAspect;
    rows->hideBlinking = hideBlinking;
    rows->scanLines = ScanLinesOf(canvas.fontHeight);
    // Only the lines shown are counted, so a first screen may fit a palette when the whole canvas
    // does not.
    TakeColours(*rows, static_cast<std::size_t>(lines) * canvas.columns, standardColours);

    PiecePicture picture;
    picture.width = canvas.columns * pc::DotsPerCell(rows->cellWidth);
    const int height = static_cast<int>(lines * canvas.fontHeight);
    picture.height = look.legacyAspect ? StretchedRows(height, look.nineDots, rows->scanLines) : height;
    if (rows->fitsPalette) {
        picture.colours = rows->colours;
        picture.row = [rows](int y, uint8_t* row) { IndexRow(*rows, y, row); };
    } else {
        picture.row = [rows](int y, uint8_t* row) { RgbRow(*rows, y, row); };
    }
    return picture;
}

PiecePicture ImagePicture(const std::vector<uint8_t>& image, int width, int height,
                          const std::vector<uint8_t>& colours, bool legacyAspect) {
    PiecePicture picture;
    picture.width = width;
    picture.height = legacyAspect ? StretchedRows(height, false, 400) : height;
    picture.colours = colours;
    const uint8_t* pixels = image.data();
    picture.row = [pixels, width, legacyAspect](int y, uint8_t* row) {
        // The last two arguments have to match those given to StretchedRows above, or the rows
        // would not fit the height worked out there.
        const int from = legacyAspect ? UnstretchedRow(y, false, 400) : y;
        std::memcpy(row, pixels + static_cast<std::size_t>(from) * width, static_cast<std::size_t>(width));
    };
    return picture;
}

bool WriteCanvasPng(const std::string& path, const ArtCanvas& canvas, const PieceLook& look,
                    const std::array<uint8_t, 48>& standardColours, bool& blinking) {
    blinking = false;
    const PiecePicture picture = CanvasPicture(canvas, look, standardColours, UINT32_MAX);
    // The two blink frames share one palette, so exact colours are written as a still picture. No
    // columns would mean a division by zero below.
    if (!look.blinking || picture.colours.empty() || canvas.columns == 0) return WritePicturePng(path, picture);
    // The cells that blink, as a rectangle of cells.
    std::size_t left = canvas.columns, right = 0, top = canvas.lines, bottom = 0;
    for (std::size_t cell = 0; cell < canvas.cells.size() / 2; ++cell) {
        if (!(canvas.cells[cell * 2 + 1] & 0x80)) continue;
        left = std::min(left, cell % canvas.columns);
        right = std::max(right, cell % canvas.columns + 1);
        top = std::min(top, cell / canvas.columns);
        bottom = std::max(bottom, cell / canvas.columns + 1);
    }
    if (right <= left) return WritePicturePng(path, picture);
    // Its rows in the picture: those whose source rows it covers.
    const int scanLines = ScanLinesOf(canvas.fontHeight);
    auto firstRow = [&](std::size_t line) {
        const int row = static_cast<int>(line * canvas.fontHeight);
        return look.legacyAspect ? FirstStretchedRow(row, look.nineDots, scanLines) : row;
    };
    const int dots = look.nineDots ? 9 : 8;
    const int frameTop = firstRow(top);
    const int frameBottom = std::min(picture.height, firstRow(bottom));
    const int frameLeft = static_cast<int>(left) * dots;
    const int frameWidth = static_cast<int>(right - left) * dots;
    // Blinking is hidden in the glyphs alone, so this picture has the same colour table as the
    // first and both frames can share it.
    const PiecePicture hidden = CanvasPicture(canvas, look, standardColours, UINT32_MAX, true);
    const host::PngDelay phase{host::kBlinkPhaseNumerator, host::kBlinkPhaseDenominator};
    const std::vector<host::PngFrame> frames = {
        {0, 0, picture.width, picture.height, phase, picture.row},
        {frameLeft, frameTop, frameWidth, frameBottom - frameTop, phase, [&](int y, uint8_t* row) {
             // Each thread its own row of the whole width, cut to the frame.
             thread_local std::vector<uint8_t> full;
             full.resize(static_cast<std::size_t>(picture.width));
             hidden.row(frameTop + y, full.data());
             std::memcpy(row, full.data() + frameLeft, static_cast<std::size_t>(frameWidth));
         }}};
    blinking = true;
    return host::WriteAnimatedPalettePng(path, picture.width, picture.height, picture.colours.data(),
                                         static_cast<int>(picture.colours.size() / 3), frames, 0);
}

bool WritePicturePng(const std::string& path, const PiecePicture& picture) {
    if (!picture.colours.empty()) {
        return host::WritePalettePng(path, picture.width, picture.height, picture.colours.data(),
                                     static_cast<int>(picture.colours.size() / 3), picture.row);
    }
    // The whole picture is held in memory here, three bytes a pixel: 768,000 bytes for 640 x 400.
    const std::vector<uint8_t> rgb = PictureRgb(picture);
    return host::WritePng(path, picture.width, picture.height, rgb.data());
}

std::vector<uint8_t> PictureRgb(const PiecePicture& picture) {
    const std::size_t width = static_cast<std::size_t>(picture.width);
    std::vector<uint8_t> rgb(width * picture.height * 3);
    std::vector<uint8_t> row(width);
    for (int y = 0; y < picture.height; ++y) {
        uint8_t* out = rgb.data() + y * width * 3;
        if (picture.colours.empty()) {
            // Without a table the row function writes three bytes a pixel straight into the
            // result; with one it writes an index a pixel, looked up below.
            picture.row(y, out);
            continue;
        }
        picture.row(y, row.data());
        for (std::size_t x = 0; x < width; ++x) std::memcpy(out + x * 3, picture.colours.data() + row[x] * 3, 3);
    }
    return rgb;
}

}  // namespace px
