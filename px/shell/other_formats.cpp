// The scene's other formats in the viewer. A piece is read whole, turned
// into what the viewer already shows (ANSI text for the 80-column ones, the
// 160-column records of a BIN file for wider ones) in a scratch file of
// its own, and viewed from there: its palette goes to the DAC in place of
// the text colours, its font to the character generator when it has a text
// mode's cell height (8 or 16 lines; the text mode of that height is used
// for it), and a format with a rule of its own for iCE colours (XBin, ADF,
// iCE Draw) has it in force while it is shown. The scratch file is removed
// afterwards.
#include "px/shell/other_formats.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "px/core/state.h"
#include "px/formats/art_formats.h"
#include "px/render/render_buffer.h"
#include "px/sys/files.h"
#include "px/sys/services.h"
#include "px/view/palettes.h"
#include "px/view/screen_mode.h"
#include "px/view/text_view.h"
#include "px/view/wide_view.h"

namespace px {

namespace {

constexpr uint32_t kMostBytes = 8u * 1024u * 1024u;
constexpr int kScratchNames = 99;
constexpr uint16_t kWriteChunk = 32768;

// The DAC register each colour number shows through in the text modes.
constexpr std::array<uint8_t, 16> kColourRegister = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};

// ANSI colour digit of each PC colour number.
constexpr std::array<char, 8> kAnsiDigit = {'0', '4', '2', '6', '1', '5', '3', '7'};

bool ReadWholeFile(const PathText& path, std::vector<uint8_t>& bytes) {
    uint16_t count = 0;
    uint16_t error = 0;
    OpenInput(path, ReadBuffer.data(), kReadBufferSize, &count, &error);
    if (error != 0) return false;
    bytes.clear();
    do {
        ReadBlock(0);
        if (error != 0) break;
        bytes.insert(bytes.end(), ReadBuffer.begin(), ReadBuffer.begin() + count);
    } while (count > 0 && bytes.size() < kMostBytes);
    CloseInput();
    return error == 0;
}

// The cells as ANSI text for the renderer: a rendition where the attribute
// changes, a line break after every line narrower than the screen. The
// bytes the renderer takes as controls show as blanks.
std::string CellsAsAnsi(const ArtCanvas& canvas) {
    std::string text;
    text.reserve(canvas.cells.size() + canvas.lines * 2);
    int shown = -1;
    for (uint32_t line = 0; line < canvas.lines; ++line) {
        for (uint16_t column = 0; column < std::min<uint16_t>(canvas.columns, 80); ++column) {
            const std::size_t at = (static_cast<std::size_t>(line) * canvas.columns + column) * 2;
            uint8_t character = canvas.cells[at];
            const uint8_t attribute = canvas.cells[at + 1];
            if (attribute != shown) {
                text += "\x1b[0;";
                if (attribute & 0x08) text += "1;";
                if (attribute & 0x80) text += "5;";
                text += '3';
                text += kAnsiDigit[attribute & 7];
                text += ";4";
                text += kAnsiDigit[(attribute >> 4) & 7];
                text += 'm';
                shown = attribute;
            }
            if (character == 8 || character == 10 || character == 13 || character == 26 || character == 27) {
                character = ' ';
            }
            text += static_cast<char>(character);
        }
        if (canvas.columns < 80) text += "\r\n";
    }
    return text;
}

// The cells as 320-byte records, cut or padded to 160 cells.
std::vector<uint8_t> CellsAsWideRecords(const ArtCanvas& canvas) {
    std::vector<uint8_t> records(static_cast<std::size_t>(canvas.lines) * kWideRecordBytes);
    for (uint32_t line = 0; line < canvas.lines; ++line) {
        uint8_t* record = records.data() + static_cast<std::size_t>(line) * kWideRecordBytes;
        for (uint16_t column = 0; column < kWideRowCells; ++column) {
            const bool inside = column < canvas.columns;
            const std::size_t at = (static_cast<std::size_t>(line) * canvas.columns + column) * 2;
            record[column * 2] = inside ? canvas.cells[at] : ' ';
            record[column * 2 + 1] = inside ? canvas.cells[at + 1] : kPlainAttribute;
        }
    }
    return records;
}

// The scratch file, made new under the first free name, where the scratch
// files go (the run's private drive, or the current directory); false when
// no name is free.
bool WriteScratch(const uint8_t* bytes, std::size_t size, PathText& name) {
    RecordFile file;
    bool made = false;
    const std::string directory(ScratchDirectory().view());
    for (int n = 0; n <= kScratchNames && !made; ++n) {
        name = PathText(directory + (n == 0 ? std::string("PXART.TMP") : "PXART" + std::to_string(n) + ".TMP"));
        made = RecordCreateNew(file, name, 1);
    }
    if (!made) return false;
    for (std::size_t at = 0; at < size; at += kWriteChunk) {
        const auto count = static_cast<uint16_t>(std::min<std::size_t>(kWriteChunk, size - at));
        RecordWriteMany(file, bytes + at, count);
    }
    RecordClose(file);
    return true;
}

// The piece's palette in place of the text colours, in both working tables.
void TakePalette(const ArtCanvas& canvas, PaletteTable& colours, PaletteTable& greys) {
    if (!canvas.ownPalette) return;
    for (int c = 0; c < 16; ++c) {
        const uint8_t* rgb = canvas.palette.data() + c * 3;
        const int reg = kColourRegister[c];
        std::copy(rgb, rgb + 3, colours.begin() + reg * 3);
        std::fill_n(greys.begin() + reg * 3, 3, GreyOf(rgb[0], rgb[1], rgb[2]));
    }
}

}  // namespace

namespace {

// The scratch copy of the piece being viewed; empty when there is none.
PathText ViewedScratch;

}  // namespace

void DiscardOtherFormatScratch() {
    if (ViewedScratch.Empty()) return;
    DeleteFile(ViewedScratch);
    ViewedScratch.Clear();
}

PieceReading ReadPieceAt(const PathText& path) {
    const std::string_view name = path.view();
    if (NameDecides(name)) return ReadPiece(PieceSample{}, name);
    std::array<uint8_t, kSampleHeadBytes> head{};
    std::array<uint8_t, kSampleTailBytes> tail{};
    PieceSample sample;
    uint16_t count = 0;
    uint16_t error = 0;
    const uint32_t size = FileSizeOf(path);
    OpenInput(path, ReadBuffer.data(), kReadBufferSize, &count, &error);
    if (error == 0) {
        ReadBlock(0);
        const std::size_t first = error == 0 ? std::min<std::size_t>(count, head.size()) : 0;
        std::copy_n(ReadBuffer.begin(), first, head.begin());
        sample.head = std::span<const uint8_t>(head.data(), first);
        if (size >= tail.size()) {
            SeekInput(static_cast<int32_t>(size - tail.size()), 1);
            if (error == 0) ReadBlock(0);
            if (error == 0 && count >= tail.size()) {
                std::copy_n(ReadBuffer.begin(), tail.size(), tail.begin());
                sample.tail = std::span<const uint8_t>(tail.data(), tail.size());
            }
        }
        sample.size = size;
        CloseInput();
    }
    return ReadPiece(sample, name);
}

bool ViewOtherFormat(const PathText& path, const PieceReading& reading) {
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    ArtCanvas canvas;
    std::string text;
    std::vector<uint8_t> records;
    std::string note;
    bool read = false;
    if (reading.look.drawing == PieceDrawing::Rendered) {
        text = PieceAnsiText(reading, bytes.data(), bytes.size());
    } else {
        read = ReadPieceCells(reading, bytes.data(), bytes.size(), canvas, note);
        if (!read) return false;
    }
    bytes.clear();
    bytes.shrink_to_fit();
    const bool wide = read && canvas.columns > 80;
    if (read && wide) records = CellsAsWideRecords(canvas);
    if (read && !wide) text = CellsAsAnsi(canvas);

    PathText scratch;
    const bool written = wide ? WriteScratch(records.data(), records.size(), scratch)
                              : WriteScratch(reinterpret_cast<const uint8_t*>(text.data()), text.size(), scratch);
    if (!written) return false;
    ViewedScratch = scratch;
    records = {};
    text = {};

    const PaletteTable textColours = TextPalette;
    const PaletteTable textGreys = TextGreyPalette;
    TakePalette(canvas, TextPalette, TextGreyPalette);
    if (!canvas.font.empty() && !canvas.font512) {
        ViewFontHeight = canvas.fontHeight;
        std::copy_n(canvas.font.begin(), std::min<std::size_t>(canvas.font.size(), ViewFont.size()), ViewFont.begin());
    }
    // A font of the other text mode's cell height is shown in that mode.
    const uint16_t chosenMode = Settings.DisplayMode;
    const bool chosenIce = Settings.IceOn;
    const ArtFormat format = reading.format;
    if (format == ArtFormat::XBin || format == ArtFormat::Adf || format == ArtFormat::Idf) {
        Settings.IceOn = canvas.iceColours;
    }
    if (ViewFontHeight == 8 && chosenMode == mode::Text25) Settings.DisplayMode = mode::Text50;
    if (ViewFontHeight == 16 && chosenMode == mode::Text50) Settings.DisplayMode = mode::Text25;
    WideFile = wide;
    if (mode::IsText(Settings.DisplayMode)) {
        ViewPalette = TextPalette;
        ViewGreyPalette = TextGreyPalette;
    } else if (mode::IsPreview(Settings.DisplayMode)) {
        ViewPalette = VgaPalette;
        ViewGreyPalette = VgaGreyPalette;
    }
    ViewTextFile(scratch);
    Settings.DisplayMode = chosenMode;
    Settings.IceOn = chosenIce;
    ViewFontHeight = 0;
    TextPalette = textColours;
    TextGreyPalette = textGreys;
    ViewedScratch.Clear();
    RecordErase(scratch);
    return true;
}

}  // namespace px
