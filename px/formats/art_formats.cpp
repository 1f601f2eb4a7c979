// The readers of the cell formats, the translators of the text streams, the
// SAUCE record and the recognition of a file's format.
#include "px/formats/art_formats.h"

#include <algorithm>
#include <cstring>

namespace px {

namespace {

constexpr std::size_t kSauceBytes = 128;
constexpr std::size_t kCommentLineBytes = 64;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kBlank = ' ';
constexpr uint8_t kPlain = 0x07;

constexpr char kXBinId[] = "XBIN\x1A";
constexpr char kTundraId[] = "\x18TUNDRA24";
constexpr char kIdfId13[] = "\x04" "1.3";
constexpr char kIdfId14[] = "\x04" "1.4";
constexpr std::size_t kXBinHeaderBytes = 11;
constexpr std::size_t kTundraHeaderBytes = 9;
constexpr std::size_t kIdfHeaderBytes = 12;
constexpr std::size_t kAdfPaletteBytes = 192;
constexpr std::size_t kFont16Bytes = 256 * 16;

// The DAC register each colour number shows through in the text modes (the
// attribute controller's registers after a mode set): what an ADF's
// 64-colour palette is indexed by.
constexpr std::array<uint8_t, 16> kEgaRegister = {0,  1,  2,  3,  4,  5,  20, 7,
                                                  56, 57, 58, 59, 60, 61, 62, 63};

// ANSI colour number of each PC colour number (red and blue change places).
constexpr std::array<char, 8> kAnsiDigit = {'0', '4', '2', '6', '1', '5', '3', '7'};

uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t Be32(const uint8_t* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool StartsWith(const uint8_t* data, std::size_t size, const char* id, std::size_t length) {
    return size >= length && std::memcmp(data, id, length) == 0;
}

// The end of the artwork: before the SAUCE record, when there is one.
std::size_t DataEnd(const uint8_t* data, std::size_t size) {
    return ReadSauceFacts(data, size).dataBytes;
}

void SizeCanvas(ArtCanvas& canvas, uint16_t columns, uint32_t lines) {
    canvas.columns = columns;
    canvas.lines = lines;
    canvas.cells.assign(static_cast<std::size_t>(columns) * lines * 2, 0);
    for (std::size_t i = 0; i < canvas.cells.size(); i += 2) {
        canvas.cells[i] = kBlank;
        canvas.cells[i + 1] = kPlain;
    }
}

// Lines of width columns that count cells fill; never more than the canvas
// may hold.
uint32_t LinesFor(std::size_t count, uint16_t columns) {
    if (columns == 0) return 0;
    const std::size_t lines = (count + columns - 1) / columns;
    return static_cast<uint32_t>(std::min<std::size_t>(lines, kMaxCanvasCells / columns));
}

// bytes of cells from source, when there are any.
void CopyCells(ArtCanvas& canvas, const uint8_t* source, std::size_t bytes) {
    bytes = std::min(bytes - bytes % 2, canvas.cells.size());
    if (bytes > 0) std::memcpy(canvas.cells.data(), source, bytes);
}

void CopyPalette(const uint8_t* source, std::array<uint8_t, 48>& palette) {
    for (int i = 0; i < 48; ++i) palette[i] = source[i] & 0x3F;
}

void AppendSgr(std::string& out, uint8_t attribute) {
    out += "\x1b[0;";
    if (attribute & 0x08) out += "1;";
    if (attribute & 0x80) out += "5;";
    out += '3';
    out += kAnsiDigit[attribute & 7];
    out += ";4";
    out += kAnsiDigit[(attribute >> 4) & 7];
    out += 'm';
}

int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool Matches(const uint8_t* data, std::size_t size, std::size_t at, const char* text) {
    const std::size_t length = std::strlen(text);
    return at + length <= size && std::memcmp(data + at, text, length) == 0;
}

// The column of an 80-column screen that a stream's bytes lead to, so that
// a move to a column can be written as a move by columns.
class ColumnTracker {
public:
    void Byte(uint8_t c) {
        if (c == '\r' || c == '\n') column_ = 0;
        else if (c == '\b') column_ = column_ > 0 ? column_ - 1 : 0;
        else if (c != '\n' && c != 0x1B) column_ = (column_ + 1) % 80;
    }
    void Text(std::string& out, uint8_t c) {
        out += static_cast<char>(c);
        Byte(c);
    }
    // Writes the sequence that moves to column (0 to 79).
    void MoveTo(std::string& out, int column) {
        column = std::clamp(column, 0, 79);
        if (column > column_) out += "\x1b[" + std::to_string(column - column_) + "C";
        if (column < column_) out += "\x1b[" + std::to_string(column_ - column) + "D";
        column_ = column;
    }
    void Set(int column) { column_ = std::clamp(column, 0, 79); }
    int Column() const { return column_; }

private:
    int column_ = 0;
};

}  // namespace

const std::array<uint8_t, 48> kStandardPalette = {
    0,  0,  0,  0,  0,  42, 0,  42, 0,  0,  42, 42, 42, 0,  0,  42, 0,  42, 42, 21, 0,  42, 42, 42,
    21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21, 63, 63, 63};

SauceFacts ReadSauceFacts(const uint8_t* data, std::size_t size) {
    SauceFacts facts;
    facts.dataBytes = size;
    if (size < kSauceBytes) return facts;
    const uint8_t* record = data + size - kSauceBytes;
    if (std::memcmp(record, "SAUCE", 5) != 0) return facts;
    facts.present = true;
    facts.dataType = record[94];
    facts.fileType = record[95];
    facts.tinfo1 = Le16(record + 96);
    facts.tinfo2 = Le16(record + 98);
    facts.flags = record[105];
    const char* name = reinterpret_cast<const char*>(record + 106);
    facts.fontName.assign(name, strnlen(name, 22));
    while (!facts.fontName.empty() && facts.fontName.back() == ' ') facts.fontName.pop_back();
    std::size_t end = size - kSauceBytes;
    const std::size_t comments = record[104] * kCommentLineBytes + 5;
    if (record[104] > 0 && end >= comments && std::memcmp(data + end - comments, "COMNT", 5) == 0) {
        end -= comments;
    }
    if (end > 0 && data[end - 1] == kEndOfFile) --end;
    facts.dataBytes = end;
    return facts;
}

bool HasXBinSignature(const uint8_t* data, std::size_t size) {
    return StartsWith(data, size, kXBinId, 5) && size >= kXBinHeaderBytes;
}

bool HasTundraSignature(const uint8_t* data, std::size_t size) {
    return StartsWith(data, size, kTundraId, kTundraHeaderBytes);
}

bool HasIdfSignature(const uint8_t* data, std::size_t size) {
    return (StartsWith(data, size, kIdfId13, 4) || StartsWith(data, size, kIdfId14, 4)) && size >= kIdfHeaderBytes;
}

// Header, palette (48 bytes), font (FontSize bytes a character, 256 or 512
// characters), then the cells, raw or in runs: each run starts with a byte
// whose top two bits say what repeats (00 nothing, 01 the character, 10
// the attribute, 11 both) and whose low six bits are its length less one.
bool ReadXBin(const uint8_t* data, std::size_t size, ArtCanvas& canvas) {
    canvas = ArtCanvas{};
    if (!HasXBinSignature(data, size)) return false;
    const std::size_t end = std::max(DataEnd(data, size), kXBinHeaderBytes);
    const uint16_t columns = Le16(data + 5);
    const uint16_t height = Le16(data + 7);
    const uint8_t fontSize = data[9];
    const uint8_t flags = data[10];
    std::size_t at = kXBinHeaderBytes;
    canvas.iceColours = (flags & 0x08) != 0;
    if (flags & 0x01) {
        if (at + 48 > end) return false;
        CopyPalette(data + at, canvas.palette);
        canvas.ownPalette = true;
        at += 48;
    }
    if (flags & 0x02) {
        if (fontSize < 1 || fontSize > 32) return false;
        canvas.font512 = (flags & 0x10) != 0;
        const std::size_t bytes = static_cast<std::size_t>(fontSize) * (canvas.font512 ? 512 : 256);
        if (at + bytes > end) return false;
        canvas.font.assign(data + at, data + at + bytes);
        canvas.fontHeight = fontSize;
        at += bytes;
    }
    const std::size_t available = end - at;
    // A run of three bytes gives at most 64 cells: no more lines than that.
    const std::size_t mostCells = (flags & 0x04) ? available / 3 * 64 + 64 : available / 2 + 1;
    const uint32_t lines = std::min<uint32_t>(height, LinesFor(mostCells, columns));
    SizeCanvas(canvas, columns, lines);
    canvas.columns = columns == 0 ? 80 : columns;
    const std::size_t total = canvas.cells.size();
    std::size_t out = 0;
    if (!(flags & 0x04)) {
        CopyCells(canvas, data + at, std::min(total, available));
        return true;
    }
    while (out < total && at < end) {
        const uint8_t run = data[at++];
        const int type = run >> 6;
        int count = (run & 0x3F) + 1;
        uint8_t character = 0;
        uint8_t attribute = 0;
        if (type == 1 || type == 3) {
            if (at >= end) break;
            character = data[at++];
        }
        if (type == 2 || type == 3) {
            if (at >= end) break;
            attribute = data[at++];
        }
        for (; count > 0 && out < total; --count, out += 2) {
            if (type == 0 || type == 2) {
                if (at >= end) return true;
                character = data[at++];
            }
            if (type == 0 || type == 1) {
                if (at >= end) return true;
                attribute = data[at++];
            }
            canvas.cells[out] = character;
            canvas.cells[out + 1] = attribute;
        }
    }
    return true;
}

// Version byte, 64 palette entries, an 8x16 font, then 80-column cells.
bool ReadAdf(const uint8_t* data, std::size_t size, ArtCanvas& canvas) {
    canvas = ArtCanvas{};
    constexpr std::size_t kCellsAt = kAdfHeadBytes;
    const std::size_t end = DataEnd(data, size);
    if (end < kCellsAt) return false;
    for (int c = 0; c < 16; ++c) {
        for (int k = 0; k < 3; ++k) canvas.palette[c * 3 + k] = data[1 + kEgaRegister[c] * 3 + k] & 0x3F;
    }
    canvas.ownPalette = true;
    canvas.font.assign(data + 1 + kAdfPaletteBytes, data + kCellsAt);
    const std::size_t bytes = end - kCellsAt;
    SizeCanvas(canvas, 80, LinesFor(bytes / 2, 80));
    CopyCells(canvas, data + kCellsAt, bytes);
    return true;
}

// Header (signature, then the window X1, Y1, X2, Y2), cells with runs
// (the word 0001h, a count, then the cell to repeat), then the 8x16 font
// and the 16-colour palette at the end.
bool ReadIdf(const uint8_t* data, std::size_t size, ArtCanvas& canvas) {
    canvas = ArtCanvas{};
    constexpr std::size_t kTrailer = kFont16Bytes + 48;
    const std::size_t end = DataEnd(data, size);
    if (!HasIdfSignature(data, size) || end < kIdfHeaderBytes + kTrailer) return false;
    const uint16_t x1 = Le16(data + 4);
    const uint16_t x2 = Le16(data + 8);
    const uint16_t columns = x2 >= x1 && x2 - x1 < 1024 ? static_cast<uint16_t>(x2 - x1 + 1) : 80;
    const std::size_t cellsEnd = end - kTrailer;
    canvas.font.assign(data + cellsEnd, data + cellsEnd + kFont16Bytes);
    CopyPalette(data + cellsEnd + kFont16Bytes, canvas.palette);
    canvas.ownPalette = true;

    std::vector<uint8_t> cells;
    for (std::size_t at = kIdfHeaderBytes; at + 1 < cellsEnd && cells.size() < kMaxCanvasCells * 2;) {
        if (data[at] == 1 && data[at + 1] == 0 && at + 5 < cellsEnd) {
            const uint16_t count = Le16(data + at + 2);
            const std::size_t room = kMaxCanvasCells * 2 - cells.size();
            for (uint32_t k = 0; k < count && k * 2 < room; ++k) cells.insert(cells.end(), {data[at + 4], data[at + 5]});
            at += 6;
        } else {
            cells.insert(cells.end(), {data[at], data[at + 1]});
            at += 2;
        }
    }
    SizeCanvas(canvas, columns, LinesFor(cells.size() / 2, columns));
    std::copy(cells.begin(), cells.begin() + std::min(cells.size(), canvas.cells.size()), canvas.cells.begin());
    return true;
}

// Header, then characters at the cursor on an 80-column screen and the
// codes 1 (move to a row and column, two 32-bit big-endian numbers),
// 2, 4 and 6 (a character drawn in a new foreground, background or both,
// each colour four bytes, the low three red, green and blue).
bool ReadTundra(const uint8_t* data, std::size_t size, ArtCanvas& canvas) {
    canvas = ArtCanvas{};
    if (!HasTundraSignature(data, size)) return false;
    const std::size_t end = std::max(DataEnd(data, size), kTundraHeaderBytes);
    constexpr uint32_t kColumns = 80;
    // A move may name any row: a screen drawn by hand is never this long.
    constexpr uint32_t kMaxLines = 10000;
    struct Cell {
        uint8_t character = kBlank;
        uint32_t foreground = 0xAAAAAA;
        uint32_t background = 0;
    };
    std::vector<Cell> cells;
    uint32_t row = 0;
    uint32_t column = 0;
    uint32_t foreground = 0xAAAAAA;
    uint32_t background = 0;
    auto colour = [](const uint8_t* p) { return Be32(p) & 0xFFFFFF; };
    for (std::size_t at = kTundraHeaderBytes; at < end;) {
        const uint8_t code = data[at];
        if (code == 1) {
            if (at + 9 > end) break;
            row = std::min(Be32(data + at + 1), kMaxLines);
            column = std::min(Be32(data + at + 5), kColumns - 1);
            at += 9;
            continue;
        }
        uint8_t character = code;
        if (code == 2 || code == 4 || code == 6) {
            const std::size_t need = code == 6 ? 10 : 6;
            if (at + need > end) break;
            character = data[at + 1];
            if (code != 4) foreground = colour(data + at + 2);
            if (code == 4) background = colour(data + at + 2);
            if (code == 6) background = colour(data + at + 6);
            at += need;
        } else {
            ++at;
        }
        if (row >= kMaxLines) break;
        const std::size_t index = static_cast<std::size_t>(row) * kColumns + column;
        if (index >= cells.size()) cells.resize((row + 1) * static_cast<std::size_t>(kColumns));
        cells[index] = Cell{character, foreground, background};
        if (++column == kColumns) {
            column = 0;
            ++row;
        }
    }
    // Lines of blanks on black at the end are no part of the picture, as
    // for an ANSI piece.
    auto blankLine = [&cells](std::size_t line) {
        return std::all_of(cells.begin() + static_cast<std::ptrdiff_t>(line * kColumns),
                           cells.begin() + static_cast<std::ptrdiff_t>((line + 1) * kColumns), [](const Cell& cell) {
                               return (cell.character == kBlank || cell.character == 0 || cell.character == 0xFF) &&
                                      cell.background == 0;
                           });
    };
    std::size_t lines = cells.size() / kColumns;
    while (lines > 0 && blankLine(lines - 1)) --lines;
    cells.resize(lines * kColumns);
    SizeCanvas(canvas, kColumns, static_cast<uint32_t>(lines));
    canvas.trueColours.resize(cells.size() * 2);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        canvas.cells[i * 2] = cells[i].character;
        canvas.cells[i * 2 + 1] = static_cast<uint8_t>(NearestColour(cells[i].foreground, kStandardPalette) |
                                                        NearestColour(cells[i].background, kStandardPalette) << 4);
        canvas.trueColours[i * 2] = cells[i].foreground;
        canvas.trueColours[i * 2 + 1] = cells[i].background;
    }
    return true;
}

// Whole lines only, as the wide view shows a BIN file: the bytes after the
// last whole line are no line of their own, unless they are all there is.
bool ReadBinCells(const uint8_t* data, std::size_t size, uint16_t columns, ArtCanvas& canvas) {
    canvas = ArtCanvas{};
    if (columns == 0) return false;
    const std::size_t bytes = DataEnd(data, size);
    const std::size_t lineBytes = static_cast<std::size_t>(columns) * 2;
    const std::size_t whole = bytes < lineBytes ? bytes : bytes - bytes % lineBytes;
    SizeCanvas(canvas, columns, LinesFor(whole / 2, columns));
    CopyCells(canvas, data, bytes);
    return true;
}

// @Xbf sets background b and foreground f (hexadecimal digits, bit 3 of b
// the blink bit), @CLS@ clears the screen, @POS:n@ moves to column n.
std::string PcboardToAnsi(const uint8_t* data, std::size_t size) {
    const std::size_t end = DataEnd(data, size);
    std::string out;
    out.reserve(end + end / 4);
    ColumnTracker tracker;
    for (std::size_t at = 0; at < end;) {
        const uint8_t c = data[at];
        if (c == kEndOfFile) break;
        if (c == '@') {
            if (Matches(data, end, at, "@X") && at + 3 < end) {
                const int background = HexValue(data[at + 2]);
                const int foreground = HexValue(data[at + 3]);
                if (background >= 0 && foreground >= 0) {
                    AppendSgr(out, static_cast<uint8_t>(background << 4 | foreground));
                    at += 4;
                    continue;
                }
            }
            if (Matches(data, end, at, "@CLS@")) {
                out += "\x1b[2J";
                tracker.Set(0);
                at += 5;
                continue;
            }
            if (Matches(data, end, at, "@PAUSE@") || Matches(data, end, at, "@MORE@")) {
                at += data[at + 1] == 'P' ? 7 : 6;
                continue;
            }
            if (Matches(data, end, at, "@POS:")) {
                std::size_t digits = at + 5;
                int column = 0;
                while (digits < end && digits < at + 8 && data[digits] >= '0' && data[digits] <= '9') {
                    column = column * 10 + (data[digits++] - '0');
                }
                if (digits > at + 5 && digits < end && data[digits] == '@') {
                    tracker.MoveTo(out, column - 1);
                    at = digits + 1;
                    continue;
                }
            }
        }
        tracker.Text(out, c);
        ++at;
    }
    return out;
}

// ^L clears the screen (attribute 3), ^Y c n repeats c n times, and after
// ^V: ^A a sets the attribute (blink off), ^B blink on, ^C ^D ^E ^F move up,
// down, left, right, ^G clears to the end of the line, ^H r c moves to row r,
// column c.
std::string AvatarToAnsi(const uint8_t* data, std::size_t size) {
    const std::size_t end = DataEnd(data, size);
    std::string out;
    out.reserve(end + end / 4);
    ColumnTracker tracker;
    uint8_t attribute = kPlain;
    for (std::size_t at = 0; at < end;) {
        const uint8_t c = data[at];
        if (c == kEndOfFile) break;
        if (c == 0x0C) {
            attribute = 0x03;
            out += "\x1b[2J";
            AppendSgr(out, attribute);
            tracker.Set(0);
            ++at;
            continue;
        }
        if (c == 0x19 && at + 2 < end) {
            for (int k = 0; k < data[at + 2]; ++k) tracker.Text(out, data[at + 1]);
            at += 3;
            continue;
        }
        if (c == 0x16 && at + 1 < end) {
            const uint8_t command = data[at + 1];
            std::size_t length = 2;
            switch (command) {
                case 1:
                    if (at + 2 >= end) break;
                    attribute = data[at + 2] & 0x7F;
                    AppendSgr(out, attribute);
                    length = 3;
                    break;
                case 2:
                    attribute |= 0x80;
                    AppendSgr(out, attribute);
                    break;
                case 3: out += "\x1b[A"; break;
                case 4: out += "\x1b[B"; break;
                case 5:
                    out += "\x1b[D";
                    tracker.Set(tracker.Column() - 1);
                    break;
                case 6:
                    out += "\x1b[C";
                    tracker.Set(tracker.Column() + 1);
                    break;
                case 7: out += "\x1b[K"; break;
                case 8:
                    if (at + 3 >= end) break;
                    out += "\x1b[" + std::to_string(data[at + 2]) + ";" + std::to_string(data[at + 3]) + "H";
                    tracker.Set(data[at + 3] - 1);
                    length = 4;
                    break;
                default: length = 0; break;
            }
            if (length > 0) {
                at += length;
                continue;
            }
        }
        tracker.Text(out, c);
        ++at;
    }
    return out;
}

uint8_t NearestColour(uint32_t rgb, const std::array<uint8_t, 48>& palette) {
    const int red = (rgb >> 16) & 0xFF;
    const int green = (rgb >> 8) & 0xFF;
    const int blue = rgb & 0xFF;
    int best = 0;
    int bestDistance = 1 << 30;
    for (int c = 0; c < 16; ++c) {
        const int dr = red - (palette[c * 3] * 255 + 31) / 63;
        const int dg = green - (palette[c * 3 + 1] * 255 + 31) / 63;
        const int db = blue - (palette[c * 3 + 2] * 255 + 31) / 63;
        const int distance = dr * dr + dg * dg + db * db;
        if (distance < bestDistance) {
            bestDistance = distance;
            best = c;
        }
    }
    return static_cast<uint8_t>(best);
}

}  // namespace px
