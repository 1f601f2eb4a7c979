// The thumbnail front-end. ANSI and text art take the export's rendering
// (px/export/export.h) and keep the top 25 lines of its picture; BIN screens and
// PCX images are shown by PX's own viewer on a headless machine whose
// front-end takes the screen at the viewer's first wait for a key. The
// picture is then averaged down to the size asked for.
#include "px/export/thumbnail.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "host/packs/pack_reader.h"
#include "host/common/png_writer.h"
#include "host/common/stop_signals.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/export/export.h"
#include "px/shell/startup.h"
#include "px/shell/viewing.h"

namespace px {

namespace {

namespace fs = std::filesystem;

constexpr int kLargestSize = 4096;
// A file manager asks for every ZIP it lists; a pack larger than this is
// left without a picture rather than unpacked.
constexpr int kScreenLines = 25;
constexpr int kCellHeight = 16;
constexpr int kLineBytes = 160;
constexpr int kPictureWidth = 640;

enum class ArtKind { Text, Bin, Pcx, Pack };

std::string LowerExtension(const fs::path& path) {
    std::string extension = path.extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// As the viewing sequence tells them apart: by the name's last letters.
ArtKind KindOf(const fs::path& path) {
    const std::string extension = LowerExtension(path);
    if (extension == ".pcx") return ArtKind::Pcx;
    if (extension == ".bin") return ArtKind::Bin;
    if (extension == ".zip") return ArtKind::Pack;
    return ArtKind::Text;
}

// 24-bit pixels, rows from the top.
using Picture = ThumbnailPicture;

// The names an interrupted thumbnail removes from its signal handler: what
// it placed in its scratch folder, the scratch file, the folders and the
// output once it is being written.
struct MadeFiles {
    std::array<std::array<char, PATH_MAX>, 8> files{};
    std::array<char, PATH_MAX> drive{};
    std::array<char, PATH_MAX> scratch{};
    std::array<char, PATH_MAX> output{};
};
MadeFiles Made;

void SetPath(std::array<char, PATH_MAX>& target, const std::string& path) {
    const std::size_t length = std::min(path.size(), target.size() - 1);
    std::memcpy(target.data(), path.data(), length);
    target[length] = '\0';
}

void RemoveMadeFiles() {
    if (Made.output[0] != '\0') unlink(Made.output.data());
    for (const auto& file : Made.files) {
        if (file[0] != '\0') unlink(file.data());
    }
    if (Made.drive[0] != '\0') rmdir(Made.drive.data());
    if (Made.scratch[0] != '\0') rmdir(Made.scratch.data());
}

// A scratch folder with an empty drive C: in it, removed with everything in
// it; SIGINT, SIGTERM, SIGHUP and SIGQUIT meanwhile remove what the
// thumbnail made and end the process with 128 + signal.
class Scratch {
public:
    Scratch() {
        host::HoldStopSignals(true);
        // In $TMPDIR, or in /tmp when that names no folder.
        std::error_code unusable;
        fs::path folder = fs::temp_directory_path(unusable);
        if (unusable) folder = "/tmp";
        std::string pattern = (folder / "px-thumbnail-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            std::error_code error;
            fs::create_directory(Drive(), error);
            if (error) {
                fs::remove_all(path_, error);
                path_.clear();
            }
        }
        if (!path_.empty()) {
            SetPath(Made.scratch, path_.string());
            SetPath(Made.drive, Drive().string());
            const char* names[] = {"INPUT.ART", "INPUT.BIN", "INPUT.PCX", "SCROLL.DAT"};
            for (std::size_t i = 0; i < std::size(names); ++i) SetPath(Made.files[i], (Drive() / names[i]).string());
            SetPath(Made.files[4], Member().string());
            host::InstallStopSignals(RemoveMadeFiles, false);
        }
        host::HoldStopSignals(false);
    }
    ~Scratch() {
        if (path_.empty()) return;
        host::RestoreStopSignals();
        Made = MadeFiles{};
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool Ready() const { return !path_.empty(); }
    fs::path Drive() const { return path_ / "C"; }
    // A pack's member, kept under its own extension.
    fs::path Member(const std::string& extension = ".art") const { return path_ / ("member" + extension); }

private:
    fs::path path_;
};

// The front-end of a viewer run: it takes the screen when the program
// first waits for a key, and ends the run there.
struct FirstScreenShown {};

class FirstScreenHost : public pc::Host {
public:
    explicit FirstScreenHost(Picture& picture) : picture_(picture) {}
    void Idle() override {
        static pc::Frame frame;
        pc::RenderFrame(frame, true, false, pc::CellWidth::EightDots);
        mode_ = pc::VideoMode();
        picture_.width = frame.width;
        picture_.height = frame.height;
        picture_.rgb.assign(frame.rgb.begin(), frame.rgb.begin() + frame.width * frame.height * 3);
        throw FirstScreenShown{};
    }
    void Poll() override {}
    uint8_t Mode() const { return mode_; }

private:
    Picture& picture_;
    uint8_t mode_ = 0;
};

bool PlaceFile(const fs::path& input, const fs::path& target, std::string& error) {
    std::error_code code;
    if (!fs::is_regular_file(input, code)) {
        error = "cannot read " + input.string() + ": " + (code ? code.message() : "not a regular file");
        return false;
    }
    fs::create_hard_link(input, target, code);
    if (!code) return true;
    fs::copy_file(input, target, code);
    if (code) error = "cannot read " + input.string() + ": " + code.message();
    return !code;
}

// The top 25 lines of the export's picture of cells.
Picture TextArtScreen(std::vector<uint8_t> cells) {
    Picture picture;
    const int lines = std::min<int>(kScreenLines, static_cast<int>(cells.size() / kLineBytes));
    if (lines == 0) {
        // An empty piece shows one blank line, as the export's picture does.
        for (int column = 0; column < 80; ++column) cells.insert(cells.end(), {' ', 0x07});
    }
    cells.resize(static_cast<std::size_t>(std::max(lines, 1)) * kLineBytes);
    const auto colours = ExportColours();
    picture.width = kPictureWidth;
    picture.height = std::max(lines, 1) * kCellHeight;
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    std::vector<uint8_t> row(kPictureWidth);
    for (int y = 0; y < picture.height; ++y) {
        ExportPictureRow(cells, pc::CellWidth::EightDots, y, row.data());
        uint8_t* out = picture.rgb.data() + static_cast<std::size_t>(y) * picture.width * 3;
        for (int x = 0; x < picture.width; ++x) std::memcpy(out + x * 3, colours.data() + row[x] * 3, 3);
    }
    return picture;
}

bool TextArtPicture(const fs::path& input, const Scratch& scratch, Picture& picture, std::string& error) {
    std::vector<uint8_t> cells;
    if (!RenderExportCells(input, scratch.Drive(), cells, error)) return false;
    picture = TextArtScreen(std::move(cells));
    return true;
}

// The first screen PX's viewer shows of a BIN screen or a PCX image.
bool ViewerPicture(const fs::path& input, ArtKind kind, const Scratch& scratch, Picture& picture,
                   std::string& error) {
    const std::string dosName = kind == ArtKind::Pcx ? "INPUT.PCX" : "INPUT.BIN";
    if (!PlaceFile(input, scratch.Drive() / dosName, error)) return false;
    pc::MachineConfig config;
    config.virtualTime = true;
    config.rootDirectory = scratch.Drive().string();
    config.mousePresent = false;
    pc::AttachHost(nullptr);
    pc::ResetMachine(config);
    FirstScreenHost host(picture);
    bool shown = false;
    try {
        ParseCommandLine();
        pc::AttachHost(&host);
        ViewFile(PathText("C:\\" + dosName));
    } catch (const FirstScreenShown&) {
        shown = true;
    } catch (const pc::ProgramExit& exit) {
        error = "showing " + input.string() + " stopped with code " + std::to_string(exit.code);
    }
    pc::AttachHost(nullptr);
    if (!shown) {
        if (error.empty()) error = input.string() + ": PX does not show this picture";
        return false;
    }
    const bool graphics = host.Mode() == 0x0D || host.Mode() == 0x13;
    if (graphics != (kind == ArtKind::Pcx)) {
        error = input.string() + ": PX does not show this picture";
        return false;
    }
    return true;
}

bool IsArtMember(const fs::path& name) {
    const std::string extension = LowerExtension(name);
    for (const char* art : {".ans", ".ice", ".asc", ".bin", ".pcx"}) {
        if (extension == art) return true;
    }
    return false;
}

// The first art member at the pack's root, by name in capitals, read out of
// the pack where it lies into the scratch folder.
bool FirstArtMember(const fs::path& pack, const Scratch& scratch, fs::path& member, std::string& name,
                    std::string& error) {
    std::string reason;
    const std::unique_ptr<host::Pack> opened = host::Pack::Open(pack.string(), reason);
    if (!opened) {
        error = "cannot read the pack " + pack.string() + ": " + reason;
        return false;
    }
    const std::vector<host::PackMember>& members = opened->Members();
    std::vector<size_t> candidates;
    for (size_t i = 0; i < members.size(); ++i) {
        if (!members[i].directory && members[i].path.find('/') == std::string::npos && IsArtMember(members[i].path))
            candidates.push_back(i);
    }
    auto key = [&members](size_t i) {
        std::string upper = members[i].path;
        std::transform(upper.begin(), upper.end(), upper.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return upper;
    };
    std::sort(candidates.begin(), candidates.end(), [&key](size_t a, size_t b) { return key(a) < key(b); });
    // A member that turns out damaged gives way to the next.
    for (size_t i : candidates) {
        std::vector<uint8_t> bytes;
        if (!opened->Read(i, bytes, reason)) continue;
        name = members[i].path;
        member = scratch.Member(LowerExtension(members[i].path));
        SetPath(Made.files[5], member.string());
        std::ofstream out(member, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (out.close(), !out) {
            error = "cannot write the temporary copy of " + name;
            return false;
        }
        return true;
    }
    error = pack.string() + ": no art (*.ANS, *.ICE, *.ASC, *.BIN, *.PCX) at the pack's root";
    return false;
}

// The share of source pixels [from, from + span) that falls in pixel i.
double Overlap(double from, double span, int i) {
    return std::max(0.0, std::min(from + span, i + 1.0) - std::max(from, static_cast<double>(i)));
}

// Each pixel of the result the average of the source area it covers.
Picture ScaledToFit(const Picture& source, int size) {
    const int longSide = std::max(source.width, source.height);
    if (longSide <= size) return source;
    const double factor = static_cast<double>(longSide) / size;
    Picture result;
    result.width = std::max(1, static_cast<int>(source.width / factor + 0.5));
    result.height = std::max(1, static_cast<int>(source.height / factor + 0.5));
    result.rgb.resize(static_cast<std::size_t>(result.width) * result.height * 3);
    const double spanX = static_cast<double>(source.width) / result.width;
    const double spanY = static_cast<double>(source.height) / result.height;
    for (int y = 0; y < result.height; ++y) {
        const double fromY = y * spanY;
        const int firstRow = static_cast<int>(fromY);
        const int lastRow = std::min(source.height - 1, static_cast<int>(fromY + spanY - 1e-9));
        for (int x = 0; x < result.width; ++x) {
            const double fromX = x * spanX;
            const int firstColumn = static_cast<int>(fromX);
            const int lastColumn = std::min(source.width - 1, static_cast<int>(fromX + spanX - 1e-9));
            double sum[3] = {0, 0, 0};
            double weights = 0;
            for (int sy = firstRow; sy <= lastRow; ++sy) {
                const double wy = Overlap(fromY, spanY, sy);
                const uint8_t* row = source.rgb.data() + static_cast<std::size_t>(sy) * source.width * 3;
                for (int sx = firstColumn; sx <= lastColumn; ++sx) {
                    const double w = wy * Overlap(fromX, spanX, sx);
                    for (int k = 0; k < 3; ++k) sum[k] += w * row[sx * 3 + k];
                    weights += w;
                }
            }
            uint8_t* out = result.rgb.data() + (static_cast<std::size_t>(y) * result.width + x) * 3;
            for (int k = 0; k < 3; ++k) out[k] = static_cast<uint8_t>(sum[k] / weights + 0.5);
        }
    }
    return result;
}

int Fail(const std::string& message) {
    std::cerr << "px: " << message << "\n";
    return 1;
}

}  // namespace

ThumbnailPicture TextArtThumbnail(std::vector<uint8_t> cells, int size) {
    return ScaledToFit(TextArtScreen(std::move(cells)), size);
}

int RunThumbnail(int argc, char** argv) {
    int size = 0;
    if (argc == 5) {
        const std::string_view text = argv[2];
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        if (ec != std::errc() || end != text.data() + text.size()) size = 0;
    }
    if (size < 1 || size > kLargestSize) {
        std::cerr << "usage: px --thumbnail SIZE IN OUT.png   (SIZE from 1 to " << kLargestSize << ")\n";
        return 2;
    }
    fs::path input = argv[3];
    const std::string output = argv[4];

    Scratch scratch;
    if (!scratch.Ready()) return Fail("cannot create a temporary directory");
    ArtKind kind = KindOf(input);
    std::string error;
    // A pack's member is named in messages as the pack and the member's name.
    std::string shownAs;
    if (kind == ArtKind::Pack) {
        fs::path member;
        std::string name;
        if (!FirstArtMember(input, scratch, member, name, error)) return Fail(error);
        shownAs = input.string() + ": " + name;
        input = member;
        kind = KindOf(input);
    }
    Picture picture;
    const bool made = kind == ArtKind::Text ? TextArtPicture(input, scratch, picture, error)
                                            : ViewerPicture(input, kind, scratch, picture, error);
    if (!made) {
        const std::size_t at = shownAs.empty() ? std::string::npos : error.find(input.string());
        if (at != std::string::npos) error.replace(at, input.string().size(), shownAs);
        return Fail(error);
    }

    const Picture thumbnail = ScaledToFit(picture, size);
    SetPath(Made.output, output);
    if (!host::WritePng(output, thumbnail.width, thumbnail.height, thumbnail.rgb.data())) {
        const std::string reason = std::strerror(errno);
        std::error_code ignored;
        fs::remove(output, ignored);
        return Fail("cannot write " + output + ": " + reason);
    }
    Made.output[0] = '\0';
    return 0;
}

}  // namespace px
