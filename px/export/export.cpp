// The export front-end: a headless machine in-process, drive C: a fresh
// temporary directory that holds the input and SCROLL.DAT and is removed
// afterwards, the renderer with the default settings, and the records
// written out as cells or as a picture.
#include "px/export/export.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <limits.h>
#include <unistd.h>

#include "host/common/option_table.h"
#include "host/common/png_writer.h"
#include "host/common/stop_signals.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/export/export_canvas.h"
#include "px/export/export_fonts.h"
#include "px/formats/art_formats.h"
#include "px/render/ansi.h"
#include "px/render/render_buffer.h"
#include "px/shell/startup.h"
#include "px/view/palettes.h"

namespace px {

namespace {

namespace fs = std::filesystem;

constexpr int kCellHeight = 16;
constexpr int kLineBytes = 160;
constexpr const char* kInputName = "INPUT.ART";

enum class OutputKind { Cells, Picture };

bool KindOf(const std::string& path, OutputKind& kind) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension == ".bin") kind = OutputKind::Cells;
    else if (extension == ".png") kind = OutputKind::Picture;
    else return false;
    return true;
}

// A temporary directory that is removed with everything in it.
class ScratchDirectory {
public:
    // In $TMPDIR, or in /tmp when that names no folder.
    ScratchDirectory() {
        std::error_code unusable;
        fs::path folder = fs::temp_directory_path(unusable);
        if (unusable) folder = "/tmp";
        std::string pattern = (folder / "px-export-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchDirectory() {
        std::error_code ignored;
        if (!path_.empty()) fs::remove_all(path_, ignored);
    }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// The input under a DOS name in the scratch drive: a hard link where the
// file system allows one, else a copy.
bool PlaceInput(const fs::path& input, const fs::path& target, std::string& error) {
    std::error_code code;
    if (!fs::is_regular_file(input, code)) {
        error = code ? code.message() : (fs::exists(input) ? "not a regular file" : "no such file");
        return false;
    }
    std::ifstream probe(input, std::ios::binary);
    if (!probe) {
        error = std::strerror(errno);
        return false;
    }
    fs::create_hard_link(input, target, code);
    if (!code) return true;
    fs::copy_file(input, target, code);
    if (code) error = code.message();
    return !code;
}

// A whole file read in one go at its size; false when it cannot be read.
bool ReadFileBytes(const fs::path& path, std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = in.tellg();
    if (!in || size < 0) return false;
    try {
        bytes.resize(static_cast<std::size_t>(size));
    } catch (const std::exception&) {
        bytes.clear();
        return false;
    }
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    return !in.bad();
}

bool ReadRecords(const fs::path& directory, std::vector<uint8_t>& cells) {
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name != "SCROLL.DAT") continue;
        if (!ReadFileBytes(entry.path(), cells)) return false;
        cells.resize(cells.size() - cells.size() % kLineBytes);
        return true;
    }
    return false;
}

// The 16 text colours as the adapter shows them with a palette table, as
// 8-bit red, green, blue.
std::array<uint8_t, 48> ColoursOf(const PaletteTable& palette) {
    std::array<uint8_t, 48> colours{};
    for (int c = 0; c < 16; ++c) {
        const int reg = pc::AttributePaletteRegister(c);
        for (int k = 0; k < 3; ++k) {
            colours[c * 3 + k] = static_cast<uint8_t>((palette[reg * 3 + k] * 255 + 31) / 63);
        }
    }
    return colours;
}

// With the text palette the program has loaded.
std::array<uint8_t, 48> TextColours() { return ColoursOf(TextPalette); }

// The eight pixels of a glyph row as bytes: 0xFF where a bit is set, the
// leftmost pixel (bit 7) first in memory.
constexpr std::array<uint64_t, 256> kPixelMasks = [] {
    std::array<uint64_t, 256> masks{};
    for (int bits = 0; bits < 256; ++bits) {
        for (int x = 0; x < 8; ++x) {
            if (bits & (0x80 >> x)) masks[bits] |= uint64_t{0xFF} << (8 * x);
        }
    }
    return masks;
}();

// Pixel row y of the picture as colour numbers: 8 or 9 pixels a cell, 16
// rows a line; bit 7 of the attribute is a bright background. The first
// eight pixels of a cell, the glyph row's bits in either width, are made
// and stored as one word.
void PictureRow(const std::vector<uint8_t>& cells, pc::CellWidth cellWidth, int y, uint8_t* row) {
    static_assert(std::endian::native == std::endian::little);
    constexpr uint64_t kEveryByte = 0x0101010101010101u;
    const uint8_t* font = pc::VideoFont16();
    const uint8_t* line = cells.data() + static_cast<std::size_t>(y / kCellHeight) * kLineBytes;
    const int glyphRow = y % kCellHeight;
    const int dotsPerCell = pc::DotsPerCell(cellWidth);
    for (int column = 0; column < 80; ++column, row += dotsPerCell) {
        const uint8_t character = line[column * 2];
        const uint8_t attribute = line[column * 2 + 1];
        const uint8_t foreground = attribute & 0x0F;
        const uint8_t background = attribute >> 4;
        const uint8_t glyph = font[character * kCellHeight + glyphRow];
        const uint64_t mask = kPixelMasks[glyph];
        const uint64_t pixels = (foreground * kEveryByte & mask) | (background * kEveryByte & ~mask);
        std::memcpy(row, &pixels, 8);
        if (dotsPerCell == 9) {
            row[8] = (pc::CellDots(character, glyph, cellWidth) & 1) ? foreground : background;
        }
    }
}

bool WritePicture(const std::string& path, std::vector<uint8_t> cells, pc::CellWidth cellWidth) {
    // An empty picture is one blank line: a PNG has at least one row.
    if (cells.empty()) {
        for (int column = 0; column < 80; ++column) cells.insert(cells.end(), {' ', 0x07});
    }
    const int lines = static_cast<int>(cells.size() / kLineBytes);
    const auto colours = TextColours();
    return host::WritePalettePng(
        path, 80 * pc::DotsPerCell(cellWidth), lines * kCellHeight, colours.data(), 16,
        [&cells, cellWidth](int y, uint8_t* row) { PictureRow(cells, cellWidth, y, row); });
}

bool WriteCells(const std::string& path, const std::vector<uint8_t>& cells) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(cells.data()), static_cast<std::streamsize>(cells.size()));
    out.close();
    return static_cast<bool>(out);
}

// What an interrupted export removes at once, from the signal handler: the
// scratch drive's input and scratch file and its folder, and the output once
// it is being written. Plain arrays, so that the handler only unlinks.
struct MadeFiles {
    char input[PATH_MAX] = {};
    char scratch[PATH_MAX] = {};
    char directory[PATH_MAX] = {};
    char output[PATH_MAX] = {};
};
MadeFiles Made;

template <std::size_t N>
void SetPath(char (&target)[N], const std::string& path) {
    const std::size_t length = std::min(path.size(), N - 1);
    std::memcpy(target, path.data(), length);
    target[length] = '\0';
}

void RemoveMadeFiles() {
    if (Made.output[0] != '\0') unlink(Made.output);
    if (Made.input[0] != '\0') unlink(Made.input);
    if (Made.scratch[0] != '\0') unlink(Made.scratch);
    if (Made.directory[0] != '\0') rmdir(Made.directory);
}

// SIGINT, SIGTERM, SIGHUP and SIGQUIT while it lives remove what the export
// made and end the process with 128 + signal.
struct InterruptCleanUp {
    explicit InterruptCleanUp(const fs::path& directory) {
        SetPath(Made.directory, directory.string());
        SetPath(Made.input, (directory / kInputName).string());
        SetPath(Made.scratch, (directory / "SCROLL.DAT").string());
        Made.output[0] = '\0';
        host::InstallStopSignals(RemoveMadeFiles, false);
    }
    ~InterruptCleanUp() {
        host::RestoreStopSignals();
        Made = MadeFiles{};
    }
    InterruptCleanUp(const InterruptCleanUp&) = delete;
    InterruptCleanUp& operator=(const InterruptCleanUp&) = delete;
};

int Fail(const std::string& message) {
    std::cerr << "px: " << message << "\n";
    return 1;
}

// How a picture of cells is drawn when its format or its SAUCE record says.
struct Look {
    pc::CellWidth cellWidth = pc::CellWidth::EightDots;
    bool legacyAspect = false;
};

std::string UpperExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    if (!extension.empty()) extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return extension;
}

// False for anything but a regular file that reads: the export then
// reports it as it always has.
bool ReadWhole(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code code;
    if (!fs::is_regular_file(path, code)) return false;
    return ReadFileBytes(path, bytes);
}

// The text colours of PX's own palette, as TextColours gives them once the
// program has loaded it: also for the pieces drawn without running it.
std::array<uint8_t, 48> StandardColours() { return ColoursOf(BuiltInTextPalette); }

// The font a SAUCE record names, for a canvas that has none of its own.
void TakeSauceFont(const SauceFacts& sauce, ArtCanvas& canvas) {
    if (!sauce.present || !canvas.font.empty() || sauce.fontName.empty()) return;
    std::string note;
    uint8_t height = 16;
    std::vector<uint8_t> glyphs;
    if (!LoadSauceFont(sauce.fontName, glyphs, height, note)) {
        std::cerr << "px: " << note << "\n";
        return;
    }
    canvas.font = std::move(glyphs);
    canvas.fontHeight = height;
}

// The iCE flag, the letter spacing and the aspect ratio of a SAUCE record.
void TakeSauceFlags(const SauceFacts& sauce, ArtCanvas& canvas, Look& look) {
    if (!sauce.present) return;
    canvas.iceColours = (sauce.flags & kSauceNonBlink) != 0;
    const uint8_t spacing = sauce.flags & kSauceSpacingMask;
    if (spacing == kSauceEightDots) look.cellWidth = pc::CellWidth::EightDots;
    if (spacing == kSauceNineDots) look.cellWidth = pc::CellWidth::NineDots;
    look.legacyAspect = (sauce.flags & kSauceAspectMask) == kSauceLegacyAspect;
}

// The canvas of a cell format; false when the bytes are not that format
// after all, and the export renders them as text.
bool ReadCanvas(ArtFormat format, const std::vector<uint8_t>& bytes, const SauceFacts& sauce, ArtCanvas& canvas) {
    switch (format) {
        case ArtFormat::XBin: return ReadXBin(bytes.data(), bytes.size(), canvas);
        case ArtFormat::Adf: return ReadAdf(bytes.data(), bytes.size(), canvas);
        case ArtFormat::Idf: return ReadIdf(bytes.data(), bytes.size(), canvas);
        case ArtFormat::Tundra: return ReadTundra(bytes.data(), bytes.size(), canvas);
        case ArtFormat::Bin: {
            uint16_t columns = kLineBytes;
            if (sauce.present && sauce.dataType == 5 && sauce.fileType > 0) columns = sauce.fileType * 2;
            return ReadBinCells(bytes.data(), bytes.size(), columns, canvas);
        }
        default: return false;
    }
}

// The 80-column cells of a rendering as a canvas in the standard colours.
ArtCanvas CanvasOfCells(const std::vector<uint8_t>& cells) {
    ArtCanvas canvas;
    canvas.columns = 80;
    canvas.lines = static_cast<uint32_t>(cells.size() / kLineBytes);
    canvas.cells = cells;
    return canvas;
}

bool WriteOutput(OutputKind kind, const std::string& output, const ArtCanvas& canvas, const Look& look, bool blink,
                 bool& blinking) {
    if (kind == OutputKind::Cells) return WriteCanvasCells(output, canvas);
    return WriteCanvasPicture(output, canvas, look.cellWidth, look.legacyAspect, StandardColours(), blink, &blinking);
}

bool HasBlinkBit(const std::vector<uint8_t>& cells) {
    for (std::size_t i = 1; i < cells.size(); i += 2) {
        if (cells[i] & 0x80) return true;
    }
    return false;
}

}  // namespace

int RunExport(int argc, char** argv) {
    bool nineDot = false;
    bool followSauce = false;
    bool blink = false;
    int first = 2;
    for (; first < argc; ++first) {
        const host::OptionRow* option = host::FindOption(host::OptionScope::Export, argv[first]);
        if (option == nullptr || (!option->value.empty() && ++first >= argc)) break;
        if (option->name == "--nine-dot") {
            nineDot = true;
        } else if (option->name == "--sauce") {
            followSauce = true;
        } else if (option->name == "--blink") {
            blink = true;
        } else {
            std::cerr << "px: option " << option->name << " is not handled\n";
            return 2;
        }
    }
    if (argc != first + 2) {
        std::cerr << "usage: px --export " << host::OptionSynopsis({host::OptionScope::Export})
                  << " IN OUT   (OUT ending in .bin or .png)\n";
        return 2;
    }
    const pc::CellWidth cellWidth = nineDot ? pc::CellWidth::NineDots : pc::CellWidth::EightDots;
    const std::string input = argv[first];
    const std::string output = argv[first + 1];
    OutputKind kind = OutputKind::Cells;
    if (!KindOf(output, kind)) return Fail(output + ": the output must end in .bin or .png");

    // A signal that comes before the clean-up knows the directory waits.
    host::HoldStopSignals(true);
    ScratchDirectory scratch;
    if (scratch.path().empty()) {
        host::HoldStopSignals(false);
        return Fail("cannot create a temporary directory");
    }
    InterruptCleanUp interrupted(scratch.path());
    host::HoldStopSignals(false);

    std::string error;
    ExportedPiece piece;
    if (!ExportPiece(input, output, cellWidth, followSauce, scratch.path(), piece, error, false, blink)) {
        return Fail(error);
    }
    if (piece.animated) {
        std::cerr << "px: " << input << " redraws what it drew (an ansimation): the picture is its last screen; "
                  << "px --headless --record FILE " << input << " /B:OFF /S:4 records it as it plays at 2400 bps\n";
    }
    return 0;
}

bool ExportPiece(const std::string& input, const std::string& output, pc::CellWidth cellWidth, bool followSauce,
                 const std::filesystem::path& scratch, ExportedPiece& piece, std::string& error, bool lookOnly,
                 bool blink) {
    OutputKind kind = OutputKind::Cells;
    if (!KindOf(output, kind)) {
        error = output + ": the output must end in .bin or .png";
        return false;
    }
    // ANS, ASC, BIN and PCX files are rendered as they always are unless the
    // SAUCE record is to be followed; anything else is looked at first.
    const std::string extension = UpperExtension(input);
    const bool ownFormat = extension == "ANS" || extension == "ASC" || extension == "BIN" || extension == "PCX";
    ArtFormat format = ArtFormat::Ansi;
    std::vector<uint8_t> bytes;
    SauceFacts sauce;
    if ((!ownFormat || followSauce) && ReadWhole(input, bytes)) {
        format = DetectArtFormat(bytes.data(), bytes.size(), extension);
        sauce = ReadSauceFacts(bytes.data(), bytes.size());
    } else if (blink && ReadWhole(input, bytes)) {
        // Whether the piece says its bit 7 is iCE colour, not blink.
        sauce = ReadSauceFacts(bytes.data(), bytes.size());
    }
    const bool iceDeclared = sauce.present && (sauce.flags & kSauceNonBlink) != 0;
    Look look;
    look.cellWidth = cellWidth;

    const bool cellFormat = format == ArtFormat::XBin || format == ArtFormat::Adf || format == ArtFormat::Idf ||
                            format == ArtFormat::Tundra || (format == ArtFormat::Bin && (followSauce || !ownFormat));
    // ANSI wider than the renderer's 80 columns, as its SAUCE record says.
    const bool wideAnsi = followSauce && format == ArtFormat::Ansi && sauce.present && sauce.dataType == 1 &&
                          sauce.fileType <= 2 && sauce.tinfo1 > 80 &&
                          sauce.tinfo1 <= 1024;
    ArtCanvas canvas;
    if (wideAnsi) RenderAnsiCanvas(bytes.data(), bytes.size(), sauce.tinfo1, canvas);
    if (wideAnsi || (cellFormat && ReadCanvas(format, bytes, sauce, canvas))) {
        if (format == ArtFormat::Tundra || followSauce) TakeSauceFont(sauce, canvas);
        if (followSauce && format != ArtFormat::XBin) TakeSauceFlags(sauce, canvas, look);
        // Bit 7 blinks unless the piece says otherwise: XBin's own flag, the
        // SAUCE record's, or iCE Draw's colours, which are iCE by name.
        if (blink && !followSauce && format != ArtFormat::XBin) canvas.iceColours = iceDeclared || format == ArtFormat::Idf;
        piece.columns = canvas.columns;
        piece.lines = canvas.lines;
        if (canvas.columns > 0 && canvas.lines >= kMaxCanvasCells / canvas.columns) piece.cutAfterLine = canvas.lines;
        if (lookOnly) return true;
        SetPath(Made.output, output);
        if (!WriteOutput(kind, output, canvas, look, blink, piece.blinking)) {
            const std::string reason = std::strerror(errno);
            std::error_code ignored;
            fs::remove(output, ignored);
            error = "cannot write " + output + ": " + reason;
            return false;
        }
        Made.output[0] = '\0';
        return true;
    }
    // Drawn from the rendering's 80-column lines, 16 rows each, unless the
    // SAUCE record changes the font or the shape.
    piece.plainText = !(followSauce && sauce.present);

    std::vector<uint8_t> cells;
    bool rendered = false;
    if (format == ArtFormat::Pcboard || format == ArtFormat::Avatar) {
        // The stream's codes as the ANSI sequences that do the same.
        const std::string text = format == ArtFormat::Pcboard ? PcboardToAnsi(bytes.data(), bytes.size())
                                                              : AvatarToAnsi(bytes.data(), bytes.size());
        std::ofstream(scratch / kInputName, std::ios::binary) << text;
        rendered = RenderPlacedCells(input, scratch, cells, error);
    } else {
        rendered = RenderExportCells(input, scratch, cells, error);
    }
    if (!rendered) return false;
    piece.redrawnCells = RedrawnCells;
    piece.animated = RedrawnCells > kAnimatedRedraws;
    if (lookOnly) return true;
    SetPath(Made.output, output);
    bool written = false;
    if (followSauce && sauce.present) {
        ArtCanvas rendered = CanvasOfCells(cells);
        TakeSauceFont(sauce, rendered);
        TakeSauceFlags(sauce, rendered, look);
        written = WriteOutput(kind, output, rendered, look, blink, piece.blinking);
    } else if (kind == OutputKind::Picture && blink && !iceDeclared && HasBlinkBit(cells)) {
        // Bit 7 as the VGA shows it with iCE colour off: a dark background
        // and a blinking character.
        ArtCanvas rendered = CanvasOfCells(cells);
        rendered.iceColours = false;
        written = WriteOutput(kind, output, rendered, look, true, piece.blinking);
    } else {
        written = kind == OutputKind::Cells ? WriteCells(output, cells) : WritePicture(output, cells, cellWidth);
    }
    if (!written) {
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        fs::remove(output, ignored);
        error = "cannot write " + output + ": " + reason;
        return false;
    }
    Made.output[0] = '\0';
    piece.columns = 80;
    piece.lines = static_cast<uint32_t>(cells.size() / kLineBytes);
    if (RenderCutShort) piece.cutAfterLine = piece.lines;
    piece.textCells = std::move(cells);
    return true;
}

bool RenderExportCells(const std::filesystem::path& input, const std::filesystem::path& drive,
                       std::vector<uint8_t>& cells, std::string& error) {
    if (!PlaceInput(input, drive / kInputName, error)) {
        error = "cannot read " + input.string() + ": " + error;
        return false;
    }
    return RenderPlacedCells(input, drive, cells, error);
}

bool RenderPlacedCells(const std::filesystem::path& input, const std::filesystem::path& drive,
                       std::vector<uint8_t>& cells, std::string& error) {
    const std::string name = input.string();
    pc::MachineConfig config;
    config.virtualTime = true;
    config.rootDirectory = drive.string();
    config.mousePresent = false;
    pc::AttachHost(nullptr);
    pc::ResetMachine(config);
    CountRedraws = true;
    try {
        ParseCommandLine();
        RenderFile(PathText(std::string("C:\\") + kInputName));
    } catch (const pc::ProgramExit& exit) {
        CountRedraws = false;
        error = "rendering " + name + " stopped with code " + std::to_string(exit.code);
        return false;
    }
    CountRedraws = false;
    if (!RenderOpened) {
        error = "cannot read " + name;
        return false;
    }
    if (!ReadRecords(drive, cells)) {
        error = "rendering " + name + " left no lines";
        return false;
    }
    return true;
}

void ExportPictureRow(const std::vector<uint8_t>& cells, pc::CellWidth cellWidth, int y, uint8_t* row) {
    PictureRow(cells, cellWidth, y, row);
}

std::array<uint8_t, 48> ExportColours() { return TextColours(); }

}  // namespace px
