// The export front-end: a headless machine in-process, drive C: a fresh
// temporary directory that holds the input and SCROLL.DAT and is removed
// afterwards, the renderer with the default settings, and the records
// written out as cells or as a picture.
#include "px/export.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <limits.h>
#include <unistd.h>

#include "host/common/png_writer.h"
#include "host/common/stop_signals.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/render/ansi.h"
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

bool ReadRecords(const fs::path& directory, std::vector<uint8_t>& cells) {
    for (const auto& entry : fs::directory_iterator(directory)) {
        std::string name = entry.path().filename().string();
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        if (name != "SCROLL.DAT") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        cells.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        cells.resize(cells.size() - cells.size() % kLineBytes);
        return true;
    }
    return false;
}

// The 16 text colours as the adapter shows them with the text palette, as
// 8-bit red, green, blue.
std::array<uint8_t, 48> TextColours() {
    std::array<uint8_t, 48> colours{};
    for (int c = 0; c < 16; ++c) {
        const int reg = pc::AttributePaletteRegister(c);
        for (int k = 0; k < 3; ++k) {
            colours[c * 3 + k] = static_cast<uint8_t>((TextPalette[reg * 3 + k] * 255 + 31) / 63);
        }
    }
    return colours;
}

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

}  // namespace

bool WritePicture(std::FILE* file, std::vector<uint8_t> cells, pc::CellWidth cellWidth) {
    // An empty picture is one blank line: a PNG has at least one row.
    if (cells.empty()) {
        for (int column = 0; column < 80; ++column) cells.insert(cells.end(), {' ', 0x07});
    }
    const int lines = static_cast<int>(cells.size() / kLineBytes);
    const auto colours = TextColours();
    return host::WritePalettePng(
        file, 80 * pc::DotsPerCell(cellWidth), lines * kCellHeight, colours.data(), 16,
        [&cells, cellWidth](int y, uint8_t* row) { PictureRow(cells, cellWidth, y, row); });
}

namespace {

bool WritePicture(const std::string& path, const std::vector<uint8_t>& cells, pc::CellWidth cellWidth) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"), &std::fclose);
    return file && px::WritePicture(file.get(), cells, cellWidth) && std::fclose(file.release()) == 0;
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

// Renders the input placed in the scratch drive on this process's machine,
// powered on afresh, and reads back the lines it left in SCROLL.DAT.
PieceRender RenderPlacedInput(const fs::path& scratch, std::vector<uint8_t>& cells, int& stopCode) {
    pc::MachineConfig config;
    config.virtualTime = true;
    config.rootDirectory = scratch.string();
    config.mousePresent = false;
    pc::AttachHost(nullptr);
    pc::ResetMachine(config);
    try {
        ParseCommandLine();
        RenderFile(PathText(std::string("C:\\") + kInputName));
    } catch (const pc::ProgramExit& exit) {
        stopCode = exit.code;
        return PieceRender::Stopped;
    }
    if (!RenderOpened) return PieceRender::Unreadable;
    if (!ReadRecords(scratch, cells)) return PieceRender::NoLines;
    return PieceRender::Done;
}

int Fail(const std::string& message) {
    std::cerr << "px: " << message << "\n";
    return 1;
}

}  // namespace

PieceRender RenderPieceBytes(const std::string& scratch, const std::vector<uint8_t>& bytes,
                             std::vector<uint8_t>& cells, int& stopCode) {
    // The last piece's files go first: PX would take another scratch name
    // beside a SCROLL.DAT that is there.
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(scratch, ignored)) fs::remove(entry.path(), ignored);
    const fs::path input = fs::path(scratch) / kInputName;
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return PieceRender::Unreadable;
    }
    return RenderPlacedInput(scratch, cells, stopCode);
}

int RunExport(int argc, char** argv) {
    const bool nineDot = argc >= 3 && std::string_view(argv[2]) == "--nine-dot";
    const int first = nineDot ? 3 : 2;
    if (argc != first + 2) {
        std::cerr << "usage: px --export [--nine-dot] IN OUT   (OUT ending in .bin or .png)\n";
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
    std::vector<uint8_t> cells;
    if (!RenderExportCells(input, scratch.path(), cells, error)) return Fail(error);
    SetPath(Made.output, output);
    const bool written =
        kind == OutputKind::Cells ? WriteCells(output, cells) : WritePicture(output, cells, cellWidth);
    if (!written) {
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        fs::remove(output, ignored);
        return Fail("cannot write " + output + ": " + reason);
    }
    Made.output[0] = '\0';
    return 0;
}

bool RenderExportCells(const std::filesystem::path& input, const std::filesystem::path& drive,
                       std::vector<uint8_t>& cells, std::string& error) {
    const std::string name = input.string();
    if (!PlaceInput(input, drive / kInputName, error)) {
        error = "cannot read " + name + ": " + error;
        return false;
    }
    int stopCode = 0;
    switch (RenderPlacedInput(drive, cells, stopCode)) {
    case PieceRender::Done: return true;
    case PieceRender::Stopped: error = "rendering " + name + " stopped with code " + std::to_string(stopCode); break;
    case PieceRender::Unreadable: error = "cannot read " + name; break;
    case PieceRender::NoLines: error = "rendering " + name + " left no lines"; break;
    }
    return false;
}

void ExportPictureRow(const std::vector<uint8_t>& cells, pc::CellWidth cellWidth, int y, uint8_t* row) {
    PictureRow(cells, cellWidth, y, row);
}

std::array<uint8_t, 48> ExportColours() { return TextColours(); }

}  // namespace px
