// The export front-end and the drawing of a piece that every output shares:
// a headless machine in-process whose drive C: is held in memory, PX's
// renderer or PCX viewer with the default settings, and the cells or the
// image written out.
#include "px/export/export.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <unistd.h>

#include "host/common/option_table.h"
#include "host/common/partial_file.h"
#include "host/common/stop_signals.h"
#include "host/packs/pack_reader.h"
#include "platform/drive.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/export/export_canvas.h"
#include "px/formats/fonts.h"
#include "px/pcx/pcx_viewer.h"
#include "px/render/ansi.h"
#include "px/render/render_buffer.h"
#include "px/shell/startup.h"
#include "px/view/palettes.h"

namespace px {

namespace {

namespace fs = std::filesystem;

// Takes the bytes of one piece to a .png or .bin. RunExport parses the options and reads the
// input; ExportPiece refuses an output that cannot hold the piece, then calls DrawPiece and
// WritePiece. DrawPiece goes one of three ways by the look: cells decoded straight from the bytes,
// text run through the renderer, or an image run through the viewer. The last two work on the
// machine that PowerOnWith resets and through globals such as CountRedraws and PcxRefusal, so each
// run sets up that state before it draws.
constexpr int kLineBytes = 160;
constexpr uint32_t kScreenLines = 25;
constexpr int kScreenRows = 400;

// The dot stays in the result, so callers compare with ".png". Only the last extension counts, and
// a name that is nothing but ".png" has none, so IsExportOutput refuses it.
std::string LowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The text colours of PX's own palette, as the program loads it, through
// the text modes' palette registers (not the machine's of the moment: a
// worker's last piece may have left it in a graphics mode).
std::array<uint8_t, 48> StandardColours() {
    std::array<uint8_t, 48> colours{};
    for (int c = 0; c < 16; ++c) {
        const int reg = pc::TextModeAttributeRegister(c);
        for (int k = 0; k < 3; ++k) {
            // Widens a 6-bit level to 8 bits with rounding: 63 gives 255, 42 gives 10741 / 63 =
            // 170 and 0 stays 0.
            colours[c * 3 + k] = static_cast<uint8_t>((BuiltInTextPalette[reg * 3 + k] * 255 + 31) / 63);
        }
    }
    return colours;
}

// ---- PX on a headless machine, drive C: in memory.

// Powers the machine on afresh with drive C: a folder in memory that holds
// the bytes under dosName; the program's command line is taken as PX's.
std::shared_ptr<pc::DriveBackend> PowerOnWith(const std::string& dosName, const uint8_t* bytes, std::size_t size) {
    std::shared_ptr<pc::DriveBackend> drive = pc::MemoryDrive();
    uint16_t code = 0;
    std::unique_ptr<pc::DriveFile> file = drive->CreateNew({}, dosName, code);
    // A short write counts as failure and gives null. An empty piece skips the write, so the file
    // exists with no bytes in it.
    if (!file || (size > 0 && file->WriteAt(bytes, size, 0) != static_cast<int64_t>(size))) return nullptr;
    file->Close(true, 0, false);
    pc::MachineConfig config;
    config.virtualTime = true;
    config.mousePresent = false;
    config.storageDrives.emplace_back('C', drive);
    pc::AttachHost(nullptr);
    pc::ResetMachine(config);
    ParseCommandLine();
    return drive;
}

// The lines that reached the scrollback when PX rendered the text with
// scrollback on, 160 bytes a line, and the cells it redrew of what it drew.
bool RenderText(const uint8_t* text, std::size_t size, std::vector<uint8_t>& cells, uint32_t& redrawn,
                std::string& error) {
    const std::shared_ptr<pc::DriveBackend> drive = PowerOnWith("INPUT.ART", text, size);
    if (!drive) {
        error = "it cannot be held in memory";
        return false;
    }
    // Counting is on only around RenderFile, and both the normal return and the ProgramExit path
    // switch it off, so later runs start uncounted.
    CountRedraws = true;
    try {
        RenderFile(PathText("C:\\INPUT.ART"));
    } catch (const pc::ProgramExit& exit) {
        CountRedraws = false;
        error = "its rendering stopped with code " + std::to_string(exit.code);
        return false;
    }
    CountRedraws = false;
    redrawn = RedrawnCells;
    uint16_t code = 0;
    const std::unique_ptr<pc::DriveFile> lines = drive->Open({}, "SCROLL.DAT", false, code);
    // Whole lines only: 500 bytes would give 500 - 20 = 480, three lines, and the partial one is
    // dropped. A missing file gives 0 here and is refused below.
    const uint64_t bytes = lines ? lines->Size() - lines->Size() % kLineBytes : 0;
    cells.resize(static_cast<std::size_t>(bytes));
    // A file that exists with no lines passes as long as RenderOpened is set: the cells are then
    // empty, and CanvasPicture draws one blank line for them.
    if (!RenderOpened || !lines || (bytes > 0 && lines->ReadAt(cells.data(), cells.size(), 0) != static_cast<int64_t>(bytes))) {
        error = "its rendering left no lines";
        return false;
    }
    return true;
}

// The front-end of a PCX viewing: it takes the screen when the viewer
// first waits for a key, and ends the run there.
struct ImageShown {};

// The throw in Idle unwinds out of ViewPcxFile into the catch in ShowImage, the way out of a wait
// for a key that nobody will press. The frame belongs to the caller and must outlive the host.
class ImageHost : public pc::Host {
public:
    explicit ImageHost(pc::Frame& frame) : frame_(frame) {}
    void Idle() override {
        mode_ = pc::VideoMode();
        pc::RenderFrame(frame_, true, false, pc::CellWidth::EightDots);
        throw ImageShown{};
    }
    void Poll() override {}
    uint8_t Mode() const { return mode_; }

private:
    pc::Frame& frame_;
    uint8_t mode_ = 0;
};

// The picture PX's PCX viewer shows of the bytes, as colour indexes and
// the colours they stand for.
bool ShowImage(std::span<const uint8_t> bytes, DrawnPiece& piece, std::string& error) {
    if (!PowerOnWith("INPUT.PCX", bytes.data(), bytes.size())) {
        error = "it cannot be held in memory";
        return false;
    }
    static pc::Frame frame;
    ImageHost host(frame);
    bool taken = false;
    // Cleared so that a refusal left by an earlier image is not given as the reason for this one.
    PcxRefusal = {};
    try {
        pc::AttachHost(&host);
        ViewPcxFile(PathText("C:\\INPUT.PCX"));
    } catch (const ImageShown&) {
        taken = true;
    } catch (const pc::ProgramExit& exit) {
        error = "its showing stopped with code " + std::to_string(exit.code);
    }
    // The host is a local object, so the machine must let go of it before this function returns,
    // whether the viewer was stopped at its wait, returned or exited.
    pc::AttachHost(nullptr);
    // Only the 320x200 graphics modes, 0x0D with 16 colours and 0x13 with 256, count as a picture;
    // a wait for a key on a text screen does not.
    if (!taken || (host.Mode() != 0x0D && host.Mode() != 0x13)) {
        if (error.empty()) {
            error = "PX does not show this image";
            if (!PcxRefusal.empty()) error += " (" + std::string(PcxRefusal) + ")";
        }
        return false;
    }
    // Both graphics modes show at most 256 colours.
    piece.imageWidth = frame.width;
    piece.imageHeight = frame.height;
    piece.image.resize(static_cast<std::size_t>(frame.width) * frame.height);
    std::unordered_map<uint32_t, uint8_t> index;
    // No 24-bit colour equals UINT32_MAX, so the first pixel goes to the map. After that a run of
    // equal pixels reuses lastIndex and skips the lookup.
    uint32_t last = UINT32_MAX;
    uint8_t lastIndex = 0;
    for (std::size_t i = 0; i < piece.image.size(); ++i) {
        const uint8_t* rgb = frame.rgb.data() + i * 3;
        const uint32_t colour = uint32_t{rgb[0]} << 16 | rgb[1] << 8 | rgb[2];
        if (colour != last) {
            // The size is read before the insertion, so a new colour gets the next free index and
            // its three bytes land at index * 3 in imageColours. Pixels black, black, red give 0,
            // 0, 1.
            auto [where, added] = index.emplace(colour, static_cast<uint8_t>(index.size()));
            if (added) piece.imageColours.insert(piece.imageColours.end(), rgb, rgb + 3);
            last = colour;
            lastIndex = where->second;
        }
        piece.image[i] = lastIndex;
    }
    return true;
}

// The last line of a canvas that holds as many cells as a canvas may, whose
// piece may go on past it; 0 for one that is whole.
uint32_t CutAfter(const ArtCanvas& canvas) {
    // The division rounds down to whole lines: with a limit of 1000 cells, 80 columns would be
    // full at 12 lines. A canvas that ends exactly at the limit is reported too. Zero columns are
    // kept from the division.
    return canvas.columns > 0 && canvas.lines >= kMaxCanvasCells / canvas.columns ? canvas.lines : 0;
}

// The 80-column cells of a rendering as a canvas in the standard colours.
ArtCanvas CanvasOfCells(std::vector<uint8_t> cells) {
    ArtCanvas canvas;
    canvas.columns = 80;
    canvas.lines = static_cast<uint32_t>(cells.size() / kLineBytes);
    canvas.cells = std::move(cells);
    return canvas;
}

// Written as the pictures are: beside its name, renamed once whole.
bool WriteCells(const std::string& path, const std::vector<uint8_t>& cells) {
    host::PartialFile out;
    std::string error;
    if (!out.Make(path, error)) return false;
    if (!cells.empty() && std::fwrite(cells.data(), 1, cells.size(), out.file()) != cells.size()) {
        out.Drop();
        return false;
    }
    return out.Keep(error);
}

}  // namespace

// A whole file read in one go; false with the system's reason.
bool ReadInput(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code code;
    if (!fs::is_regular_file(path, code)) {
        error = "cannot read " + path + ": " + (code ? code.message() : fs::exists(path) ? "not a regular file" : "No such file or directory");
        return false;
    }
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    const std::streamoff size = in.tellg();
    try {
        // tellg gives -1 on failure, which would turn into a huge size if it were not raised to 0.
        bytes.resize(static_cast<std::size_t>(std::max<std::streamoff>(size, 0)));
    } catch (const std::exception&) {
        error = "cannot read " + path + ": " + std::strerror(ENOMEM);
        return false;
    }
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), size);
    // The file may have shrunk since its size was taken, so only what was read is kept. That short
    // read sets failbit, and so the test below asks bad() and not fail().
    bytes.resize(static_cast<std::size_t>(in.gcount()));
    if (in.bad()) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

namespace {

// Marks the option given; false with a message when it was already.
bool Once(LookOptions& options, unsigned option, std::string_view name, std::string& error) {
    if (options.given & option) {
        error = std::string(name) + " is given twice";
        return false;
    }
    options.given |= option;
    return true;
}

}  // namespace

// The branches store the choice before Once looks for a repeat, so after a false return options
// may hold the rejected value and is to be discarded, as RunExport does. A new option needs a bit
// that no other branch uses.
bool ApplyLookOption(std::string_view name, std::string_view value, LookOptions& options, std::string& error) {
    // An empty error with a false return is how the caller tells an unknown name from a wrong
    // value, so an old message must not remain.
    error.clear();
    LookChoices& choices = options.choices;
    if (name == "--nine-dot") {
        choices.nineDots = true;
        return Once(options, 1, name, error);
    }
    if (name == "--sauce") {
        choices.followSauce = true;
        return Once(options, 2, name, error);
    }
    if (name == "--aspect") {
        choices.legacyAspect = true;
        return Once(options, 4, name, error);
    }
    if (name == "--ice" || name == "--no-ice") {
        choices.ice = name == "--ice";
        // Both names share bit 8, so --ice followed by --no-ice is refused like a repeat, not
        // settled by the last one.
        return Once(options, 8, "--ice or --no-ice", error);
    }
    if (name == "--blink") {
        choices.blink = true;
        return Once(options, 16, name, error);
    }
    if (name == "--font") {
        choices.font = value;
        if (!KnownFontName(choices.font) || choices.font.empty()) {
            error = "no font \"" + choices.font +
                    "\" (IBM VGA, IBM VGA50, IBM EGA43 or IBM EGA, and a code page: 437, 737, 775, 850, 852, 855, "
                    "857, 860-863, 865, 866 or 869)";
            return false;
        }
        return Once(options, 32, name, error);
    }
    if (name == "--columns") {
        int number = 0;
        const auto [end, code] = std::from_chars(value.data(), value.data() + value.size(), number);
        // The whole value must be the number: "80x" parses as 80 but leaves end at the x, and ""
        // or "+80" fails in from_chars.
        if (code != std::errc() || end != value.data() + value.size() || number < 1 || number > kMostColumns) {
            error = "--columns takes a number from 1 to " + std::to_string(kMostColumns);
            return false;
        }
        choices.columns = static_cast<uint16_t>(number);
        return Once(options, 64, name, error);
    }
    return false;
}

bool IsExportOutput(const std::string& output) {
    const std::string extension = LowerExtension(output);
    return extension == ".png" || extension == ".bin";
}

bool DrawPiece(std::span<const uint8_t> bytes, std::string_view name, const LookChoices& choices, DrawnPiece& piece,
               std::string& error) {
    piece = DrawnPiece{};
    piece.reading = ReadPiece(SampleOf(bytes.data(), bytes.size()), name, choices);
    const PieceLook& look = piece.reading.look;
    switch (look.drawing) {
        case PieceDrawing::Image: return ShowImage(bytes, piece, error);
        case PieceDrawing::Cells:
            if (!ReadPieceCells(piece.reading, bytes.data(), bytes.size(), piece.canvas, piece.note)) {
                error = "it is no whole " + std::string(FormatName(piece.reading.format)) +
                        " piece (it is cut short, or its header is damaged)";
                return false;
            }
            piece.cutAfterLine = CutAfter(piece.canvas);
            return true;
        case PieceDrawing::Rendered: {
            const std::string text = PieceAnsiText(piece.reading, bytes.data(), bytes.size());
            // An empty text means the piece's bytes are themselves the stream to render. text must
            // live until RenderText returns, as stream may point into it.
            const uint8_t* stream = text.empty() ? bytes.data() : reinterpret_cast<const uint8_t*>(text.data());
            std::vector<uint8_t> cells;
            if (!RenderText(stream, text.empty() ? bytes.size() : text.size(), cells, piece.redrawnCells, error)) {
                return false;
            }
            piece.canvas = CanvasOfCells(std::move(cells));
            if (RenderCutShort) piece.cutAfterLine = piece.canvas.lines;
            ApplyLook(look, piece.canvas, piece.note);
            return true;
        }
    }
    return false;
}

// The picture reads piece.image or piece.canvas in place each time a row is asked for, so piece
// must outlive it. firstScreen has no effect on an image.
PiecePicture PictureOf(const DrawnPiece& piece, bool firstScreen) {
    const PieceLook& look = piece.reading.look;
    if (look.drawing == PieceDrawing::Image) {
        return ImagePicture(piece.image, piece.imageWidth, piece.imageHeight, piece.imageColours, look.legacyAspect);
    }
    // A screen is 400 scan lines: 25 lines of 16, 50 of 8; 25 of 14 on the
    // EGA's 350.
    const int fontHeight = std::max<int>(1, piece.canvas.fontHeight);
    // 400 / 16 gives 25 lines and 400 / 8 gives 50, but 400 / 14 would give 28, hence the separate
    // case. A font higher than 400 rows still gets one line.
    const uint32_t screenLines = fontHeight == 14 ? kScreenLines : static_cast<uint32_t>(std::max(1, kScreenRows / fontHeight));
    return CanvasPicture(piece.canvas, look, StandardColours(), firstScreen ? screenLines : UINT32_MAX);
}

bool WritePiece(const DrawnPiece& piece, const std::string& output, std::string& error, bool* blinking) {
    bool written = false;
    bool blinks = false;
    if (LowerExtension(output) == ".bin") {
        // The image test comes first, so an image asked for as .bin never opens a file; errno is
        // then set by hand for the message below.
        written = piece.reading.look.drawing != PieceDrawing::Image && WriteCells(output, piece.canvas.cells);
        if (!written && piece.reading.look.drawing == PieceDrawing::Image) errno = EINVAL;
    } else if (piece.reading.look.drawing == PieceDrawing::Image) {
        written = WritePicturePng(output, PictureOf(piece));
    } else {
        written = WriteCanvasPng(output, piece.canvas, piece.reading.look, StandardColours(), blinks);
    }
    if (blinking != nullptr) *blinking = written && blinks;
    // errno still has to be that of the failed write, so no call that may change it belongs
    // between the two.
    if (!written) error = "cannot write " + output + ": " + std::strerror(errno);
    return written;
}

bool ExportPiece(std::span<const uint8_t> bytes, std::string_view name, const std::string& output,
                 const LookChoices& choices, ExportedPiece& piece, std::string& error) {
    if (!IsExportOutput(output)) {
        error = output + ": the output must end in .bin or .png";
        return false;
    }
    piece = ExportedPiece{};
    // The look is needed before drawing, to refuse an image as .bin before the viewer runs.
    // DrawPiece makes the reading again from the same arguments.
    const PieceReading reading = ReadPiece(SampleOf(bytes.data(), bytes.size()), name, choices);
    const PieceLook& look = reading.look;
    if (look.drawing == PieceDrawing::Image && LowerExtension(output) == ".bin") {
        error = output + ": a PCX image has no cells (write a .png)";
        return false;
    }
    if (!DrawPiece(bytes, name, choices, piece.drawn, error)) {
        piece.undrawn = true;
        return false;
    }
    piece.animated = piece.drawn.redrawnCells > kAnimatedRedraws;
    piece.cutAfterLine = piece.drawn.cutAfterLine;
    piece.columns = piece.drawn.canvas.columns;
    piece.lines = piece.drawn.canvas.lines;
    if (look.drawing == PieceDrawing::Image) piece.columns = piece.lines = 0;
    return WritePiece(piece.drawn, output, error, &piece.blinking);
}

// Exit codes: 2 for a command line that cannot be used, 1 for an input or output that fails, 0 for
// a written OUT, even when notes were printed.
int RunExport(int argc, char** argv) {
    LookOptions options;
    int first = 2;
    std::string error;
    for (; first < argc; ++first) {
        const host::OptionRow* option = host::FindOption(host::OptionScope::Export, argv[first]);
        // Stops at the first word that is no option, or at an option whose value is missing; the
        // latter leaves too few words, so the count test below prints the usage.
        if (option == nullptr || (!option->value.empty() && first + 1 >= argc)) break;
        // The value is a word of its own, and ++first steps over it: in px --export --columns 80
        // a.ans b.png, first ends at 4 and argc is 6.
        const std::string_view value = option->value.empty() ? std::string_view() : argv[++first];
        if (!ApplyLookOption(option->name, value, options, error)) {
            if (error.empty()) error = "option " + std::string(option->name) + " is not handled";
            break;
        }
    }
    if (!error.empty() || argc != first + 2) {
        if (!error.empty()) std::cerr << "px: " << error << "\n";
        std::cerr << "usage: px --export " << host::OptionSynopsis({host::OptionScope::Export})
                  << " IN OUT   (OUT ending in .bin or .png)\n";
        return 2;
    }
    const LookChoices& choices = options.choices;
    const std::string input = argv[first];
    const std::string output = argv[first + 1];
    if (!IsExportOutput(output)) {
        std::cerr << "px: " << output << ": the output must end in .bin or .png\n";
        return 1;
    }
    // A pack is no piece, whatever its name: its bytes drawn as text would
    // be no picture of it.
    if (host::IsPackFile(input)) {
        std::cerr << "px: " << input << " is a pack, not a piece: px --export " << input
                  << " OUTDIR/ exports its pieces\n";
        return 1;
    }
    std::vector<uint8_t> bytes;
    if (!ReadInput(input, bytes, error)) {
        std::cerr << "px: " << error << "\n";
        return 1;
    }
    // A stop signal removes the picture being written.
    host::InstallStopSignals(nullptr, false);
    ExportedPiece piece;
    const bool exported = ExportPiece(bytes, input, output, choices, piece, error);
    host::RestoreStopSignals();
    if (!piece.drawn.note.empty()) std::cerr << "px: " << piece.drawn.note << "\n";
    if (!exported) {
        std::cerr << "px: " << (piece.undrawn ? input + ": " : std::string()) << error << "\n";
        return 1;
    }
    if (piece.cutAfterLine != 0) {
        std::cerr << "px: " << input << " goes on past line " << piece.cutAfterLine
                  << ", the most a picture holds: the picture stops there\n";
    }
    if (piece.animated) {
        std::cerr << "px: " << input << " redraws what it drew (an ansimation): the picture is its last screen; "
                  << "px --headless --record FILE " << input << " /B:OFF /S:4 records it as it plays at 2400 bps\n";
    }
    return 0;
}

}  // namespace px
