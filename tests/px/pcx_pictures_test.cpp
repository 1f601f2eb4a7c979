// PCX pictures written by other programs: netpbm's ppmtopcx and
// ImageMagick's convert turn a picture made here into PCX files, and every
// pixel the viewer puts on the screen is compared with the picture; the
// third-party images of the corpus against ImageMagick's own reading of
// them. Each test skips itself when its tool or the corpus is missing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/px/pcx_view_fixture.h"
#include "tests/px/px_run.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

constexpr const char* kPaletteMessage = "Only images with EGA or VGA palettes are currently supported.";
constexpr const char* kSizeMessage = "Only 320x200 mode is currently supported.";

// 8 bits a component, row by row.
struct Picture {
    int width = 320;
    int height = 200;
    std::vector<uint8_t> rgb;
};

bool ToolPresent(const std::string& name) {
    return RunProgram({"/bin/sh", "-c", "command -v " + name}) == 0;
}

// Runs a shell command line; true when it exits with 0.
bool Shell(const std::string& command) { return RunProgram({"/bin/sh", "-c", command}) == 0; }

void WritePpm(const fs::path& path, const Picture& picture) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << picture.width << ' ' << picture.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
}

// Fills a picture from colour(x, y), which returns 0xRRGGBB.
template <typename Colour>
Picture MakePicture(int width, int height, Colour colour) {
    Picture picture{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t c = colour(x, y);
            picture.rgb.push_back(static_cast<uint8_t>(c >> 16));
            picture.rgb.push_back(static_cast<uint8_t>(c >> 8));
            picture.rgb.push_back(static_cast<uint8_t>(c));
        }
    }
    return picture;
}

// The 16 colours of the EGA: levels 0, 85, 170 and 255, which the header
// palette's six bits keep exactly.
uint32_t EgaColour(int index) {
    static constexpr uint32_t kColours[16] = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
    };
    return kColours[index & 15];
}

// Bands, diagonals and single dots: long runs, runs across row ends, and
// pixels that differ from both neighbours.
int PatternIndex(int x, int y, int colours) {
    if ((x * 7 + y * 3) % 23 == 0) return (x + y) % colours;
    if (y % 40 < 20) return (x / 9 + y / 20) % colours;
    return ((x + y) / 5) % colours;
}

Picture Ega16(int width = 320, int height = 200) {
    return MakePicture(width, height, [](int x, int y) { return EgaColour(PatternIndex(x, y, 16)); });
}

// 240 colours, each far from the others.
Picture Colours240() {
    return MakePicture(320, 200, [](int x, int y) {
        const int i = PatternIndex(x, y, 240);
        return static_cast<uint32_t>((i % 6) * 51) << 16 | static_cast<uint32_t>((i / 6 % 8) * 36) << 8 |
               static_cast<uint32_t>((i / 48) * 60);
    });
}

Picture TwoColours() {
    return MakePicture(320, 200, [](int x, int y) { return PatternIndex(x, y, 2) == 0 ? 0x000000u : 0x55FFFFu; });
}

// More colours than a palette holds.
Picture TrueColour() {
    return MakePicture(320, 200, [](int x, int y) {
        return static_cast<uint32_t>(x * 255 / 319) << 16 | static_cast<uint32_t>(y * 255 / 199) << 8 | 0x40u;
    });
}

// A component as the screen shows it: the DAC's six bits, widened to eight.
int Shown(uint8_t level) { return ((level >> 2) * 255 + 31) / 63; }

class PcxPictures : public PcxView {
protected:
    // Views the file; the first pixel of the screen that differs from the
    // picture, or "" when all 64,000 match.
    std::string FirstDifference(const std::string& file, const Picture& picture) {
        View(file);
        if (user.frame->width != 320 || user.frame->height != 200) {
            return "the screen is " + std::to_string(user.frame->width) + "x" + std::to_string(user.frame->height);
        }
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                for (int k = 0; k < 3; ++k) {
                    const std::size_t at = static_cast<std::size_t>((y * 320 + x) * 3 + k);
                    const int want = Shown(picture.rgb[at]);
                    const int got = user.frame->rgb[at];
                    if (got != want) {
                        return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") component " +
                               std::to_string(k) + ": " + std::to_string(got) + " instead of " +
                               std::to_string(want);
                    }
                }
            }
        }
        return "";
    }

    TempDir work{"px_pcx_tools_"};
};

enum class Outcome { Shown, PaletteBox, SizeBox };

struct ToolCase {
    const char* name;
    const char* tool;
    // IN and OUT stand for the picture (PPM) and the PCX file.
    std::string command;
    Picture picture;
    Outcome outcome;
    uint8_t mode = 0;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

TEST_F(PcxPictures, PicturesWrittenByPpmtopcxAndImageMagickShowPixelForPixel) {
    const ToolCase cases[] = {
        {"ppmtopcx: 240 colours, one plane of 8 bits", "ppmtopcx", "ppmtopcx IN > OUT", Colours240(),
         Outcome::Shown, 0x13},
        {"ppmtopcx: 16 colours, four planes of 1 bit", "ppmtopcx", "ppmtopcx IN > OUT", Ega16(), Outcome::Shown,
         0x0D},
        {"ppmtopcx: two colours, one plane of 1 bit", "ppmtopcx", "ppmtopcx IN > OUT", TwoColours(),
         Outcome::Shown, 0x0D},
        {"ppmtopcx: 16 colours as 8 bits", "ppmtopcx", "ppmtopcx -8bit IN > OUT", Ega16(), Outcome::Shown, 0x13},
        {"ppmtopcx: 24-bit colour", "ppmtopcx", "ppmtopcx -24bit IN > OUT", Colours240(), Outcome::PaletteBox},
        {"ppmtopcx: packed pixels of 4 bits", "ppmtopcx", "ppmtopcx -packed IN > OUT", Ega16(),
         Outcome::PaletteBox},
        {"ppmtopcx: 321x200", "ppmtopcx", "ppmtopcx IN > OUT", Ega16(321, 200), Outcome::SizeBox},
        {"convert: 240 colours, resolution fields 0", "convert", "convert IN -type palette OUT", Colours240(), Outcome::Shown,
         0x13},
        {"convert: 240 colours at 72 dpi", "convert", "convert IN -type palette -density 72 -units PixelsPerInch OUT",
         Colours240(), Outcome::Shown, 0x13},
        {"convert: 16 colours", "convert", "convert IN -type palette OUT", Ega16(), Outcome::Shown, 0x13},
        {"convert: true colour", "convert", "convert IN OUT", TrueColour(), Outcome::PaletteBox},
        {"convert: 320x240", "convert", "convert IN -type palette OUT", Ega16(320, 240), Outcome::SizeBox},
    };
    int ran = 0;
    for (const ToolCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (!ToolPresent(c.tool)) continue;
        const fs::path in = work.Path() / "picture.ppm";
        const fs::path out = work.Path() / "picture.pcx";
        WritePpm(in, c.picture);
        ASSERT_TRUE(Shell(Replace(Replace(c.command, "IN", in.string()), "OUT", out.string())));
        PowerOn();
        user = PcxUser{};
        if (c.outcome == Outcome::Shown) {
            EXPECT_EQ(FirstDifference(ReadFile(out), c.picture), "");
            EXPECT_EQ(user.mode, c.mode);
        } else {
            View(ReadFile(out));
            EXPECT_EQ(user.waits, 0);
            const std::string message = RowChars(13);
            EXPECT_NE(message.find(c.outcome == Outcome::PaletteBox ? kPaletteMessage : kSizeMessage),
                      std::string::npos)
                << message;
        }
        ++ran;
    }
    if (ran == 0) GTEST_SKIP() << "neither ppmtopcx nor convert is installed";
}

// The third-party images: allegro.pcx and mysha.pcx are 320x200 by their
// window (their resolution fields say 640x480 and 300x300) and show as
// ImageMagick reads them; planet.pcx is too small; mask.pcx and rgb.pcx
// hold 24-bit colour.
TEST_F(PcxPictures, CorpusImagesShowOrAreRefusedWithTheirMessages) {
    const fs::path corpus = fs::path(PEMBRIX_SOURCE_DIR) / ".." / "shared" / "corpus" / "pcx";
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    struct Case {
        const char* file;
        Outcome outcome;
    };
    const Case cases[] = {
        {"allegro.pcx", Outcome::Shown}, {"mysha.pcx", Outcome::Shown},   {"planet.pcx", Outcome::SizeBox},
        {"mask.pcx", Outcome::PaletteBox}, {"rgb.pcx", Outcome::PaletteBox},
    };
    const bool convert = ToolPresent("convert");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path path = corpus / c.file;
        ASSERT_TRUE(fs::exists(path));
        PowerOn();
        user = PcxUser{};
        if (c.outcome != Outcome::Shown) {
            View(ReadFile(path));
            EXPECT_EQ(user.waits, 0);
            EXPECT_NE(RowChars(13).find(c.outcome == Outcome::PaletteBox ? kPaletteMessage : kSizeMessage),
                      std::string::npos);
            continue;
        }
        if (!convert) {
            View(ReadFile(path));
            EXPECT_EQ(user.mode, 0x13);
            continue;
        }
        const fs::path raw = work.Path() / "picture.rgb";
        ASSERT_TRUE(Shell("convert '" + path.string() + "' -depth 8 rgb:'" + raw.string() + "'"));
        Picture picture;
        const std::string bytes = ReadFile(raw);
        picture.rgb.assign(bytes.begin(), bytes.end());
        ASSERT_EQ(picture.rgb.size(), 320u * 200u * 3u);
        EXPECT_EQ(FirstDifference(ReadFile(path), picture), "");
        EXPECT_EQ(user.mode, 0x13);
    }
}

}  // namespace
}  // namespace pxtest
