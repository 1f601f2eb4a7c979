// The picture on the screen, as the VGA's output stage makes it.
//
// Text mode: 80 columns of 9-dot cells, as the VGA shows them, or of
// 8-dot cells, 25 rows of the 8x16 font or 50 rows of the 8x8 font, 720x400
// or 640x400 pixels. A cell's foreground (attribute bits 0-3) and background (bits
// 4-6) pass through the attribute controller's palette registers to a DAC
// register. Bit 7 brightens the background when blinking is off; with
// blinking on it hides the character in the blink phase that is off.
// Graphics: mode 13h shows 320x200 bytes through the DAC; mode 0Dh builds
// each pixel from bit (7 - x%8) of byte y*40 + x/8 in planes 0-3 and sends
// that colour through the palette registers.
// DAC components are 6-bit; the screen gets them as v*255/63, rounded.
#include <algorithm>
#include <array>
#include <cstring>

#include "platform/video.h"
#include "platform/vga.h"

namespace pc {
namespace {

struct Rgb {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
};

uint8_t Expand(uint8_t v) { return static_cast<uint8_t>(((v & 0x3F) * 255 + 31) / 63); }

Rgb DacColour(int index) {
    const auto& dac = vga::DacRegisters();
    return {Expand(dac[index * 3]), Expand(dac[index * 3 + 1]), Expand(dac[index * 3 + 2])};
}

// Widens rect to hold the given one.
void Include(FrameRect& rect, int left, int top, int right, int bottom) {
    if (rect.Empty()) {
        rect = {left, top, right, bottom};
        return;
    }
    rect.left = std::min(rect.left, left);
    rect.top = std::min(rect.top, top);
    rect.right = std::max(rect.right, right);
    rect.bottom = std::max(rect.bottom, bottom);
}

// A graphics pixel; the frame's changed part takes it in when it differs.
void Put(Frame& frame, int x, int y, Rgb c) {
    uint8_t* p = &frame.rgb[(static_cast<std::size_t>(y) * frame.width + x) * 3];
    if (p[0] == c.r && p[1] == c.g && p[2] == c.b) return;
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    Include(frame.changed, x, y, x + 1, y + 1);
}

// A graphics picture replaces what the frame held: all of it is new unless
// it held a graphics picture before.
void StartGraphics(Frame& frame) {
    const bool same = !frame.drawn.valid && frame.width == 320 && frame.height == 200;
    frame.drawn.valid = false;
    frame.width = 320;
    frame.height = 200;
    frame.changed = same ? FrameRect{} : FrameRect{0, 0, 320, 200};
}

// The scan lines of the cursor within a cell. The shape counts lines of an
// 8-line cell; on the 16-line font the BIOS scales it, as the VGA BIOS
// does for the usual underline shapes.
void CursorLines(int cellHeight, int& first, int& last) {
    const uint16_t shape = VideoCursorShape();
    first = (shape >> 8) & 0x1F;
    last = shape & 0x1F;
    if (cellHeight == 16 && last < 8) {
        first *= 2;
        last = last * 2 + 1;
    }
    if (last >= cellHeight) last = cellHeight - 1;
}

// One scan line of a cell: its dots (leftmost in bit 8) in the foreground,
// pair[1], the others in the background, pair[0].
template <int kCellWidth>
void PutCellLine(uint8_t* p, uint16_t dots, const Rgb* pair) {
    for (int px = 0; px < kCellWidth; ++px, p += 3) {
        const Rgb& c = pair[(dots >> (8 - px)) & 1];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
}

void PackColours(const std::array<Rgb, 16>& colours, std::array<uint8_t, 48>& packed) {
    for (int i = 0; i < 16; ++i) {
        packed[i * 3] = colours[i].r;
        packed[i * 3 + 1] = colours[i].g;
        packed[i * 3 + 2] = colours[i].b;
    }
}

void RenderText(Frame& frame, bool blinkPhaseOn, bool cursorPhaseOn, CellWidth cells) {
    const int rows = VideoTextRows();
    const int cellHeight = rows == 50 ? 8 : 16;
    const int cellWidth = DotsPerCell(cells);
    const uint8_t* font = VideoTextFont();
    const uint8_t* text = TextMemory();
    const bool blink = VideoBlinkEnabled();
    frame.width = 80 * cellWidth;
    frame.height = 400;

    int cursorFirst = 0;
    int cursorLast = -1;
    if (VideoCursorVisible() && cursorPhaseOn) CursorLines(cellHeight, cursorFirst, cursorLast);

    // The sixteen colours a cell can take, through the palette registers.
    std::array<Rgb, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = DacColour(AttributePaletteRegister(i));
    const bool cursorDrawn = cursorLast >= cursorFirst;
    const int cursorRow = cursorDrawn ? VideoCursorRow() : -1;
    const int cursorColumn = VideoCursorColumn();
    const std::size_t rowBytes = static_cast<std::size_t>(frame.width) * 3;
    const std::size_t fontBytes = static_cast<std::size_t>(256) * cellHeight;

    TextDrawn& last = frame.drawn;
    std::array<uint8_t, 48> packedColours{};
    PackColours(colours, packedColours);
    // Whether the frame holds its last rendering, with everything the whole
    // picture depends on unchanged: then only changed cells are drawn.
    const bool incremental = last.valid && last.rows == rows && last.cellWidth == cellWidth && last.blink == blink &&
                             last.colours == packedColours && std::equal(font, font + fontBytes, last.font.begin());
    frame.changed = incremental ? FrameRect{} : FrameRect{0, 0, frame.width, frame.height};
    const bool blinkChanged = last.blinkPhaseOn != blinkPhaseOn;
    const bool cursorMoved = last.cursorRow != cursorRow || last.cursorColumn != cursorColumn ||
                             last.cursorFirst != cursorFirst || last.cursorLast != cursorLast;

    const bool phaseRedraw = blink && blinkChanged;
    for (int row = 0; row < rows; ++row) {
        // A row whose cells are as drawn, with no blink or cursor change on
        // it, is passed over whole.
        if (incremental && !phaseRedraw && !(cursorMoved && (row == cursorRow || row == last.cursorRow)) &&
            std::memcmp(text + row * 160, last.text.data() + row * 160, 160) == 0) {
            continue;
        }
        for (int column = 0; column < 80; ++column) {
            const uint8_t character = text[row * 160 + column * 2];
            const uint8_t attribute = text[row * 160 + column * 2 + 1];
            const bool cursorHere = row == cursorRow && column == cursorColumn;
            if (incremental && last.text[row * 160 + column * 2] == character &&
                last.text[row * 160 + column * 2 + 1] == attribute && !(blink && blinkChanged && (attribute & 0x80)) &&
                !(cursorMoved && (cursorHere || (row == last.cursorRow && column == last.cursorColumn)))) {
                continue;
            }
            int background = (attribute >> 4) & 7;
            bool hidden = false;
            if (attribute & 0x80) {
                if (blink) hidden = !blinkPhaseOn;
                else background |= 8;
            }
            const Rgb pair[2] = {colours[background], colours[attribute & 15]};
            const uint8_t* glyph = font + character * cellHeight;
            uint8_t* cell = &frame.rgb[static_cast<std::size_t>(row) * cellHeight * rowBytes +
                                       static_cast<std::size_t>(column) * cellWidth * 3];
            for (int line = 0; line < cellHeight; ++line) {
                uint16_t dots = hidden ? 0 : CellDots(character, glyph[line], cells);
                if (cursorHere && line >= cursorFirst && line <= cursorLast) dots = 0x1FF;
                uint8_t* p = cell + line * rowBytes;
                if (cellWidth == 9) PutCellLine<9>(p, dots, pair);
                else PutCellLine<8>(p, dots, pair);
            }
            if (incremental) {
                Include(frame.changed, column * cellWidth, row * cellHeight, (column + 1) * cellWidth,
                        (row + 1) * cellHeight);
            }
        }
    }

    last.valid = true;
    last.rows = rows;
    last.cellWidth = cellWidth;
    last.blink = blink;
    last.blinkPhaseOn = blinkPhaseOn;
    last.cursorRow = cursorRow;
    last.cursorColumn = cursorColumn;
    last.cursorFirst = cursorFirst;
    last.cursorLast = cursorLast;
    last.colours = packedColours;
    std::copy(text, text + rows * 160, last.text.begin());
    std::copy(font, font + fontBytes, last.font.begin());
}

void RenderLinear(Frame& frame) {
    StartGraphics(frame);
    std::array<Rgb, 256> colours{};
    for (int i = 0; i < 256; ++i) colours[i] = DacColour(i);
    const uint8_t* memory = GraphicsMemory();
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) Put(frame, x, y, colours[memory[y * 320 + x]]);
    }
}

void RenderPlanar(Frame& frame) {
    StartGraphics(frame);
    std::array<Rgb, 16> colours{};
    for (int i = 0; i < 16; ++i) colours[i] = DacColour(AttributePaletteRegister(i));
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) {
            const int offset = y * 40 + x / 8;
            const int bit = 7 - x % 8;
            int colour = 0;
            for (int p = 0; p < 4; ++p) colour |= ((Plane(p)[offset] >> bit) & 1) << p;
            Put(frame, x, y, colours[colour]);
        }
    }
}

}  // namespace

uint16_t CellDots(uint8_t character, uint8_t fontRow, CellWidth cells) {
    uint16_t dots = static_cast<uint16_t>(fontRow << 1);
    if (cells == CellWidth::NineDots && character >= 0xC0 && character <= 0xDF) dots |= fontRow & 1;
    return dots;
}

void RenderFrame(Frame& frame, bool blinkPhaseOn, bool cursorPhaseOn, CellWidth cells) {
    switch (VideoMode()) {
    case 0x13: RenderLinear(frame); break;
    case 0x0D: RenderPlanar(frame); break;
    default: RenderText(frame, blinkPhaseOn, cursorPhaseOn, cells); break;
    }
}

}  // namespace pc
