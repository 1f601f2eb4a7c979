/*
 * Writes the machine's present screen or colour table to a file in the format that the path's
 * ending selects. WriteDump gets the kind from DumpKindForPath, builds the contents with the
 * matching function and reports an unknown ending or a failed write as an error text. The text,
 * cell and JSON dumps share one row count, while the picture is rendered as a frame. Its cell
 * width is a setting shared by the whole file, so SetPictureCellWidth must be called before the
 * dump it is meant for.
 */
#include "host/common/dumps.h"

#include <array>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>

#include "host/common/png_writer.h"
#include "host/common/utf8.h"
#include "platform/cp437.h"
#include "platform/video.h"

namespace host {
namespace {

constexpr int kColumns = 80;
// A cell is a character byte followed by its attribute byte, so a row takes 160 bytes.
constexpr int kRowBytes = kColumns * 2;

pc::CellWidth gPictureCells = pc::CellWidth::EightDots;

// Outside text modes the count falls back to 25, which makes a cell dump 25 * 160 = 4000 bytes.
int DumpRows() {
    return pc::IsTextMode(pc::VideoMode()) ? pc::VideoTextRows() : 25;
}

std::string HexMode(uint8_t mode) {
    char text[8] = {};
    std::snprintf(text, sizeof text, "%02Xh", mode);
    return text;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes what is still buffered, so the state is read only afterwards; a failed open
    // shows there as well.
    out.close();
    return static_cast<bool>(out);
}

bool WriteScreenPng(const std::string& path) {
    auto frame = std::make_unique<pc::Frame>();
    pc::RenderFrame(*frame, true, false, gPictureCells);
    return WritePng(path, frame->width, frame->height, frame->rgb.data());
}

}  // namespace

void SetPictureCellWidth(pc::CellWidth cells) { gPictureCells = cells; }

std::optional<DumpKind> DumpKindForPath(std::string_view path) {
    std::size_t dot = path.rfind('.');
    std::size_t slash = path.find_last_of("/\\");
    // A dot before the last separator belongs to a folder: "out.d/screen" has no ending.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return std::nullopt;
    std::string extension;
    for (char c : path.substr(dot + 1)) {
        // The cast keeps bytes above 127 from reaching tolower as negative values, for which it is
        // undefined.
        extension += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    for (const DumpEnding& ending : kDumpEndings) {
        if (ending.ending == extension) return ending.kind;
    }
    return std::nullopt;
}

std::string DumpEndingsText() {
    std::string text;
    for (std::size_t i = 0; i < kDumpEndings.size(); ++i) {
        // Three endings a, b and c would read ".a, .b or .c".
        if (i > 0) text += i + 1 == kDumpEndings.size() ? " or " : ", ";
        text += "." + std::string(kDumpEndings[i].ending);
    }
    return text;
}

std::string TextDump() {
    const uint8_t* cells = pc::TextMemory();
    std::string out;
    int rows = DumpRows();
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < kColumns; ++column) {
            // Only the even bytes are read: row 1, column 2 is at 160 + 4 = 164. Colours are left
            // out and trailing blanks kept, so each line has 80 characters.
            uint8_t character = cells[row * kRowBytes + column * 2];
            char32_t glyph = pc::Cp437ToUnicode(character);
            // Character 0 shows as a blank.
            AppendUtf8(out, glyph == 0 ? U' ' : glyph);
        }
        out += '\n';
    }
    return out;
}

std::string CellDump() {
    const uint8_t* cells = pc::TextMemory();
    return std::string(reinterpret_cast<const char*>(cells),
                       static_cast<std::size_t>(DumpRows()) * kRowBytes);
}

std::string DacDump() {
    // 256 colours of three components each make the 768 bytes.
    std::array<uint8_t, 768> dac{};
    pc::ReadDac(dac);
    return std::string(reinterpret_cast<const char*>(dac.data()), dac.size());
}

std::string JsonDump() {
    std::string json = "{\"mode\":\"" + HexMode(pc::VideoMode()) + "\"";
    json += ",\"rows\":" + std::to_string(DumpRows());
    // One is added to the row and the column, so a cursor at 0, 0 is written as 1, 1.
    json += ",\"cursor\":{\"row\":" + std::to_string(pc::VideoCursorRow() + 1);
    json += ",\"column\":" + std::to_string(pc::VideoCursorColumn() + 1);
    json += std::string(",\"visible\":") + (pc::VideoCursorVisible() ? "true" : "false") + "}";
    json += std::string(",\"background\":\"") + (pc::VideoBlinkEnabled() ? "blink" : "bright") +
            "\"}\n";
    return json;
}

bool WriteDump(const std::string& path, std::string& error) {
    std::optional<DumpKind> kind = DumpKindForPath(path);
    // An unknown ending returns before a file is opened, so whatever stands at the path is left as
    // it was.
    if (!kind) {
        error = "\"" + path + "\": a dump wants .txt, .bin, .png, .dac or .json";
        return false;
    }
    bool written = false;
    switch (*kind) {
        case DumpKind::Text: written = WriteBytes(path, TextDump()); break;
        case DumpKind::Cells: written = WriteBytes(path, CellDump()); break;
        case DumpKind::Png: written = WriteScreenPng(path); break;
        case DumpKind::Dac: written = WriteBytes(path, DacDump()); break;
        case DumpKind::Json: written = WriteBytes(path, JsonDump()); break;
    }
    if (!written) error = "cannot write \"" + path + "\"";
    return written;
}

}  // namespace host
