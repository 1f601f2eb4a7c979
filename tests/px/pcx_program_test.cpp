// PCX images through the real PX binary, headless: the picture as the
// screen shows it while the viewer waits for its key, and the viewer inside
// a slide show.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include "tests/px/export_run.h"
#include "tests/px/pcx_fixture.h"
#include "tests/px/view_run.h"

namespace pxtest {
namespace {

// The screen gets the 6-bit DAC levels as v * 255 / 63, rounded.
uint8_t ScreenLevel(uint8_t dac) { return static_cast<uint8_t>(((dac & 63) * 255 + 31) / 63); }

int Beeps(const std::string& trace) {
    int count = 0;
    for (std::size_t at = trace.find(" beep "); at != std::string::npos; at = trace.find(" beep ", at + 1)) {
        ++count;
    }
    return count;
}

struct PictureCase {
    const char* name;
    std::string file;
    std::function<std::array<uint8_t, 3>(int x, int y)> expected;
};

// 256 colours: bands of colour (x / 10 + y / 10 * 7) mod 256 through the
// file's palette, each component divided by 4.
PictureCase Bands256() {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 320; ++x) pixels.push_back(static_cast<uint8_t>(x / 10 + y / 10 * 7));
    }
    return {"256 colours", Pcx256({}, EncodeRuns(pixels)), [](int x, int y) {
                static const std::string palette = Palette256();
                const int i = static_cast<uint8_t>(x / 10 + y / 10 * 7);
                std::array<uint8_t, 3> rgb{};
                for (int k = 0; k < 3; ++k) rgb[k] = ScreenLevel(static_cast<uint8_t>(palette[i * 3 + k]) >> 2);
                return rgb;
            }};
}

// 16 colours: colour (x / 20 + y / 25) mod 16 in four planes of 40 bytes a
// row; the header palette in the EGA levels 0, 85, 170, 255.
PictureCase Bands16() {
    auto colourAt = [](int x, int y) { return (x / 20 + y / 25) % 16; };
    std::vector<uint8_t> palette;
    for (int i = 0; i < 16; ++i) {
        palette.push_back(static_cast<uint8_t>(85 * (i % 4)));
        palette.push_back(static_cast<uint8_t>(85 * (i / 4)));
        palette.push_back(static_cast<uint8_t>(255 - 85 * (i % 4)));
    }
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 200; ++y) {
        for (int plane = 0; plane < 4; ++plane) {
            for (int byte = 0; byte < 40; ++byte) {
                uint8_t bits = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    if ((colourAt(byte * 8 + bit, y) >> plane) & 1) bits |= static_cast<uint8_t>(0x80 >> bit);
                }
                pixels.push_back(bits);
            }
        }
    }
    const std::string file = PcxHeaderBytes({.version = 2, .planes = 4, .bytesPerLine = 40, .palette16 = palette}) +
                             EncodeRuns(pixels);
    return {"16 colours", file, [colourAt, palette](int x, int y) {
                const int i = colourAt(x, y);
                return std::array<uint8_t, 3>{ScreenLevel(palette[i * 3]), ScreenLevel(palette[i * 3 + 1]),
                                              ScreenLevel(palette[i * 3 + 2])};
            }};
}

TEST(PcxProgram, ImageIsShownWithItsPaletteUntilAKey) {
    for (const PictureCase& c : {Bands256(), Bands16()}) {
        SCOPED_TRACE(c.name);
        ViewRun run;
        run.Write("IMAGE.PCX", c.file);
        const std::string snap = run.Path("a.png").string();
        const RunResult result = run.Run("snap:" + snap + " Enter", "/V /L:1 IMAGE.PCX");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(Beeps(result.trace), 1);
        Picture picture;
        ASSERT_TRUE(ReadPicture(snap, picture));
        ASSERT_EQ(picture.width, 320);
        ASSERT_EQ(picture.height, 200);
        int wrong = 0;
        for (int y = 0; y < 200; ++y) {
            for (int x = 0; x < 320; ++x) {
                const uint8_t* p = picture.At(x, y);
                const std::array<uint8_t, 3> want = c.expected(x, y);
                if (std::array<uint8_t, 3>{p[0], p[1], p[2]} != want && wrong++ == 0) {
                    ADD_FAILURE() << "first wrong pixel (" << x << ", " << y << "): " << int(p[0]) << ","
                                  << int(p[1]) << "," << int(p[2]) << " instead of " << int(want[0]) << ","
                                  << int(want[1]) << "," << int(want[2]);
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

// In a browser slide show Escape at an image never stops the show: every
// tagged file is viewed (A and B answered with Escape, C with Enter).
TEST(PcxProgram, EscapeInAPcxDoesNotStopABrowserSlideShow) {
    ViewRun run;
    run.Write("A.PCX", Pcx256({}, EncodeRuns(std::vector<uint8_t>(64000, 3))));
    run.Write("B.PCX", PcxHeaderBytes({.planes = 4, .bytesPerLine = 40}) + std::string(8000, '\x11'));
    run.Write("C.ANS", "Text\r\n");
    const RunResult result = run.Run("F6 Space Space Space Enter Esc Esc Enter Esc", "'*.*'");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(Beeps(result.trace), 3);
}

// A view-all run ends on Escape at an image's key wait, and on an Escape
// waiting once a refused image's message is over, with any number of
// passes, "until Escape" (/L:0) included.
TEST(PcxProgram, EscapeEndsAViewAllRunOfImages) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string keys;
        std::string switches;
        int beeps;
    };
    const std::string image = Pcx256({}, EncodeRuns(std::vector<uint8_t>(64000, 3)));
    const std::string version3 = PcxHeaderBytes({.version = 3}) + std::string(100, '\0');
    const std::string size640 = PcxHeaderBytes({.horizontal = 640, .vertical = 480}) + std::string(100, '\0');
    const std::vector<Case> cases = {
        {"AtTheKeyWait", {{"A.PCX", image}, {"B.ANS", "Text\r\n"}}, "Esc", "/V /L:3 '*.*'", 1},
        {"AtTheKeyWaitUntilEscape", {{"A.PCX", image}}, "Enter Enter Esc", "/V /L:0 '*.*'", 3},
        {"AfterRefusals", {{"A.PCX", version3}, {"B.PCX", size640}, {"C.PCX", "not a pcx"}}, "!Esc", "/V '*.PCX'",
         0},
        {"AfterARefusalBetweenPictures", {{"A.ANS", "One\r\n"}, {"B.PCX", version3}}, "Enter !Esc",
         "/V /L:0 '*.*'", 1},
    };
    for (const Case& c : cases) {
        ViewRun run;
        for (const auto& [name, bytes] : c.files) run.Write(name, bytes);
        const RunResult result = run.Run(c.keys, c.switches);
        EXPECT_EQ(result.exitCode, 0) << c.name;
        EXPECT_EQ(Beeps(result.trace), c.beeps) << c.name;
        EXPECT_NE(result.trace.find("exit 0"), std::string::npos) << c.name;
    }
}

}  // namespace
}  // namespace pxtest
