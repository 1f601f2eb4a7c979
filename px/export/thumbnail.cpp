// The thumbnail front-end: the piece drawn as the export draws it, in
// memory, its first screen averaged down to the size asked for.
#include "px/export/thumbnail.h"

#include <algorithm>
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
#include <vector>

#include <unistd.h>

#include "host/common/png_writer.h"
#include "host/common/stop_signals.h"
#include "host/packs/pack_reader.h"

namespace px {

namespace {

namespace fs = std::filesystem;

constexpr int kLargestSize = 4096;

using Picture = ThumbnailPicture;

std::string Upper(std::string text) {
    // toupper is undefined for negative values, so each character goes through unsigned char.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return text;
}

// The first piece at the pack's root, by name in capitals, read out of the
// pack into memory and drawn; a member that is damaged, or that PX does not
// show, gives way to the next.
bool DrawFirstArtMember(const std::string& pack, DrawnPiece& piece, std::string& error) {
    std::string reason;
    const std::unique_ptr<host::Pack> opened = host::Pack::Open(pack, reason);
    if (!opened) {
        error = "cannot read the pack " + pack + ": " + reason;
        return false;
    }
    const std::vector<host::PackMember>& members = opened->Members();
    std::vector<size_t> candidates;
    for (size_t i = 0; i < members.size(); ++i) {
        // A slash in the path means a folder: A.ANS is a candidate, ART/A.ANS is not.
        if (!members[i].directory && members[i].path.find('/') == std::string::npos && IsArtName(members[i].path))
            candidates.push_back(i);
    }
    // Only the indexes are sorted, as Read takes a member's index in the pack. Names that differ
    // only in case compare equal, and either may come first.
    std::sort(candidates.begin(), candidates.end(),
              [&members](size_t a, size_t b) { return Upper(members[a].path) < Upper(members[b].path); });
    std::string firstFailure;
    std::vector<uint8_t> bytes;
    for (size_t i : candidates) {
        // A member is named in messages as the pack and the member's name.
        const std::string name = pack + ": " + members[i].path;
        // DrawPiece runs only on bytes that were read, so reason tells of whichever step failed.
        if (opened->Read(i, bytes, reason) && DrawPiece(bytes, name, LookChoices{}, piece, reason)) return true;
        // Later failures are not kept: the message names the member that would have been the
        // thumbnail.
        if (firstFailure.empty()) firstFailure = members[i].path + ": " + reason;
    }
    // Each failed candidate leaves a text here, so an empty one means that the root had no
    // candidates at all.
    if (!firstFailure.empty()) {
        error = pack + ": no piece at the pack's root can be read and drawn (" + firstFailure + ")";
        return false;
    }
    std::string endings;
    for (const ArtEnding& ending : ArtEndings()) {
        if (!ending.text) endings += (endings.empty() ? "*." : ", *.") + std::string(ending.ending);
    }
    error = pack + ": no art (" + endings + ") at the pack's root";
    return false;
}

// The share of source pixels [from, from + span) that falls in pixel i.
double Overlap(double from, double span, int i) {
    // With from and span both 2.5, the area ends at 5: pixel 2 gets 0.5, pixels 3 and 4 get 1
    // each, and pixel 5 gets 0.
    return std::max(0.0, std::min(from + span, i + 1.0) - std::max(from, static_cast<double>(i)));
}

// Each pixel of the result the average of the source area it covers.
Picture ScaledToFit(const Picture& source, int size) {
    const int longSide = std::max(source.width, source.height);
    // Never enlarges. An empty picture leaves here too, before its zero sides could become
    // divisors.
    if (longSide <= size) return source;
    const double factor = static_cast<double>(longSide) / size;
    Picture result;
    // Rounded to the nearest pixel: 640 by 400 at size 256 has factor 2.5 and gives 256 by 160. A
    // very thin picture keeps at least one pixel.
    result.width = std::max(1, static_cast<int>(source.width / factor + 0.5));
    result.height = std::max(1, static_cast<int>(source.height / factor + 0.5));
    result.rgb.resize(static_cast<std::size_t>(result.width) * result.height * 3);
    // Taken from the rounded sizes and not from factor, so that the result's pixels together cover
    // exactly the whole source.
    const double spanX = static_cast<double>(source.width) / result.width;
    const double spanY = static_cast<double>(source.height) / result.height;
    for (int y = 0; y < result.height; ++y) {
        const double fromY = y * spanY;
        const int firstRow = static_cast<int>(fromY);
        // The small step back keeps out a row that the area only touches: from 2.5 to 5.0 the last
        // row is 4, not 5.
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
                    // A source pixel counts by the area of it that is covered: half its width and
                    // half its height give 0.25.
                    const double w = wy * Overlap(fromX, spanX, sx);
                    for (int k = 0; k < 3; ++k) sum[k] += w * row[sx * 3 + k];
                    weights += w;
                }
            }
            uint8_t* out = result.rgb.data() + (static_cast<std::size_t>(y) * result.width + x) * 3;
            // Dividing by the weights actually added keeps a plain area at its own colour; 0.5
            // rounds to nearest.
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

ThumbnailPicture PieceThumbnail(const DrawnPiece& piece, int size) {
    // The rows are drawn on demand, while ScaledToFit needs them all in memory, as neighbouring
    // results can share a source row. The result owns its pixels and does not refer to piece.
    const PiecePicture screen = PictureOf(piece, true);
    Picture picture;
    picture.width = screen.width;
    picture.height = screen.height;
    picture.rgb = PictureRgb(screen);
    return ScaledToFit(picture, size);
}

int RunThumbnail(int argc, char** argv) {
    // 0 stands for no usable size, so a wrong number of arguments and a bad number both end at the
    // usage message.
    int size = 0;
    if (argc == 5) {
        const std::string_view text = argv[2];
        const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), size);
        // The whole argument must be the number: "256px" parses as 256 but stops early, so it is
        // refused.
        if (ec != std::errc() || end != text.data() + text.size()) size = 0;
    }
    if (size < 1 || size > kLargestSize) {
        std::cerr << "usage: px --thumbnail SIZE IN OUT.png   (SIZE from 1 to " << kLargestSize << ")\n";
        return 2;
    }
    // argv[3] and argv[4] are read only now, as a valid size proves that argc is 5.
    const std::string input = argv[3];
    const std::string output = argv[4];

    std::string error;
    DrawnPiece piece;
    if (host::IsPackFile(input)) {
        if (!DrawFirstArtMember(input, piece, error)) return Fail(error);
    } else {
        std::vector<uint8_t> bytes;
        if (!ReadInput(input, bytes, error)) return Fail(error);
        // DrawPiece's reason gets the input's name in front; the messages of DrawFirstArtMember
        // already begin with or contain the pack's.
        if (!DrawPiece(bytes, input, LookChoices{}, piece, error)) return Fail(input + ": " + error);
    }
    // Finished before the output is opened, so a piece that cannot be drawn leaves OUT untouched.
    const Picture thumbnail = PieceThumbnail(piece, size);

    // A stop signal removes the picture being written.
    host::InstallStopSignals(nullptr, false);
    const bool written = host::WritePng(output, thumbnail.width, thumbnail.height, thumbnail.rgb.data());
    // Copied at once, before RestoreStopSignals can change errno; it is used only when the write
    // failed.
    const std::string reason = std::strerror(errno);
    host::RestoreStopSignals();
    if (!written) return Fail("cannot write " + output + ": " + reason);
    return 0;
}

}  // namespace px
