// Art that moves, exported: --blink makes an animated picture of a piece's
// blinking cells and leaves every other piece's picture as it was, byte for
// byte; a piece that redraws what it drew (an ansimation) is told by a note
// and by the collection index, and its picture is its last screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/host/apng_reader.h"
#include "tests/px/export_run.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

std::string Le16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }

// A SAUCE record of an 80-column ANSI piece with the given flags.
std::string AnsiSauce(uint8_t flags) {
    std::string record = "SAUCE00" + std::string(35 + 20 + 20, ' ') + "20260101" + std::string(4, '\0');
    record += '\x01';
    record += '\x01';
    record += Le16(80) + Le16(1) + Le16(0) + Le16(0);
    record += '\0';
    record += static_cast<char>(flags);
    return record + "IBM VGA" + std::string(15, '\0');
}

constexpr const char* kBlinking = "plain line\r\n\x1b[5;33;44mBLINKING\x1b[0m and \x1b[1;32mnot\x1b[0m\r\nend\r\n";

class ExportMotion : public ::testing::Test {
protected:
    fs::path Write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir_.Path() / name, std::ios::binary) << bytes;
        return dir_.Path() / name;
    }
    ExportResult Export(const fs::path& in, const std::string& out, const std::vector<std::string>& options = {}) {
        return RunExport(in, dir_.Path() / out, dir_.Path() / "stderr.txt", {}, options);
    }
    TempDir dir_{"px-motion-test-"};
};

TEST_F(ExportMotion, BlinkingCellsBecomeTwoPhasesOfTheVgasBlink) {
    const fs::path in = Write("BLINK.ANS", kBlinking);
    ASSERT_EQ(Export(in, "still.png").exitCode, 0);
    ASSERT_EQ(Export(in, "blink.png", {"--blink"}).exitCode, 0);
    apngtest::Animation a;
    std::string error;
    ASSERT_TRUE(apngtest::ReadAnimation((dir_.Path() / "blink.png").string(), a, error)) << error;
    EXPECT_TRUE(a.animated);
    EXPECT_EQ(a.plays, 0u);  // for ever
    ASSERT_EQ(a.frames.size(), 2u);
    for (const apngtest::Frame& frame : a.frames) {
        EXPECT_EQ(frame.delayNumerator, 4);
        EXPECT_EQ(frame.delayDenominator, 15);
    }
    // The second frame covers the eight blinking cells of line 2 alone.
    const apngtest::Frame& off = a.frames[1];
    EXPECT_EQ(off.x, 0);
    EXPECT_EQ(off.y, 16);
    EXPECT_EQ(off.width, 64);
    EXPECT_EQ(off.height, 16);

    Picture still;
    ASSERT_TRUE(ReadPicture(dir_.Path() / "still.png", still));
    ASSERT_EQ(still.width, a.width);
    ASSERT_EQ(still.height, a.height);
    // What a viewer without APNG shows is the first frame.
    Picture first;
    ASSERT_TRUE(ReadPicture(dir_.Path() / "blink.png", first));
    EXPECT_TRUE(first.rgb == a.frames[0].picture);
    const std::vector<uint8_t> brown = {170, 85, 0};
    const std::vector<uint8_t> blue = {0, 0, 170};
    const std::vector<uint8_t> brightBlue = {85, 85, 255};
    int differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            const uint8_t* s = still.At(x, y);
            const uint8_t* on = &a.frames[0].picture[(std::size_t(y) * a.width + x) * 3];
            const uint8_t* hidden = &a.frames[1].picture[(std::size_t(y) * a.width + x) * 3];
            const bool blinking = y >= 16 && y < 32 && x < 64;
            const std::vector<uint8_t> stillPixel(s, s + 3), onPixel(on, on + 3), hiddenPixel(hidden, hidden + 3);
            if (!blinking) {
                // Everything else is the still picture in both phases.
                differing += stillPixel != onPixel || stillPixel != hiddenPixel;
                continue;
            }
            // iCE colour's bright blue background in the still picture; the
            // dark one the VGA shows under blinking characters, the brown
            // characters on it, then the background alone.
            EXPECT_TRUE(stillPixel == brown || stillPixel == brightBlue) << x << "," << y;
            EXPECT_TRUE(onPixel == (stillPixel == brown ? brown : blue)) << x << "," << y;
            EXPECT_TRUE(hiddenPixel == blue) << x << "," << y;
        }
    }
    EXPECT_EQ(differing, 0);
}

TEST_F(ExportMotion, PiecesWithoutBlinkingCellsAreTheStillPictureByteForByte) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string out;
        std::vector<std::string> options;
    };
    const Case cases[] = {
        {"no bit 7", "\x1b[1;31mred\x1b[0m and plain\r\n", "p.png", {}},
        // The SAUCE record's non-blink flag: bit 7 is iCE colour.
        {"iCE by its SAUCE record", std::string(kBlinking) + "\x1a" + AnsiSauce(0x01), "i.png", {}},
        {"iCE by its SAUCE record, followed", std::string(kBlinking) + "\x1a" + AnsiSauce(0x01), "s.png",
         {"--sauce"}},
        {"cells, not a picture", kBlinking, "c.bin", {}},
        {"9-dot cells, no bit 7", "\xc4\xc4\xc4 lines\r\n", "n.png", {"--nine-dot"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path in = Write("PIECE.ANS", c.bytes);
        std::vector<std::string> blinkOptions = c.options;
        blinkOptions.push_back("--blink");
        ASSERT_EQ(Export(in, "without-" + c.out, c.options).exitCode, 0);
        ASSERT_EQ(Export(in, "with-" + c.out, blinkOptions).exitCode, 0);
        const std::string without = ReadFile(dir_.Path() / ("without-" + c.out));
        EXPECT_FALSE(without.empty());
        EXPECT_TRUE(ReadFile(dir_.Path() / ("with-" + c.out)) == without);
    }
}

// ---- Ansimations.

std::string Screen(char c) {
    std::string screen;
    for (int row = 0; row < 24; ++row) screen += std::string(80, c);
    return screen;
}

struct MotionCase {
    const char* name;
    std::string bytes;
    bool animated;
};

std::vector<MotionCase> MotionCases() {
    std::vector<MotionCase> cases;
    // Ten screens drawn over each other from the top-left cell.
    std::string homes;
    for (char c = '0'; c <= '9'; ++c) homes += "\x1b[H" + Screen(c);
    cases.push_back({"HOMES.ANS", homes, true});
    // Three screens, the window cleared before each.
    cases.push_back({"CLEARS.ANS", Screen('a') + "\x1b[2J" + Screen('b') + "\x1b[2J" + Screen('c'), true});
    // One cell turned 3000 times.
    std::string spinner = "spin ";
    for (int i = 0; i < 3000; ++i) spinner += std::string(1, "|/-\\"[i % 4]) + "\x1b[D";
    cases.push_back({"SPINNER.ANS", spinner, true});
    // A long piece: lines scroll up, nothing is drawn twice.
    std::string lines;
    for (int i = 0; i < 100; ++i) lines += "line " + std::to_string(i) + "\r\n";
    cases.push_back({"LONG.ANS", lines, false});
    // A screen with a few cells mended, and columns drawn by going back up
    // into cells not yet drawn.
    std::string mended = Screen('m');
    for (int i = 0; i < 50; ++i) mended += "\x1b[" + std::to_string(i % 20 + 1) + ";" + std::to_string(i + 1) + "HX";
    cases.push_back({"MENDED.ANS", mended, false});
    std::string columns;
    for (int row = 0; row < 20; ++row) columns += std::string(40, 'L') + "\r\n";
    columns += "\x1b[20A";
    for (int row = 0; row < 20; ++row) columns += "\x1b[40C" + std::string(40, 'R') + "\r\n";
    cases.push_back({"COLUMNS.ANS", columns, false});
    return cases;
}

TEST_F(ExportMotion, AnsimationsAreToldByANoteAndTheirPictureIsTheLastScreen) {
    for (const MotionCase& c : MotionCases()) {
        SCOPED_TRACE(c.name);
        const fs::path in = Write(c.name, c.bytes);
        const ExportResult result = Export(in, "out.bin");
        ASSERT_EQ(result.exitCode, 0) << result.error;
        EXPECT_EQ(result.error.find("redraws what it drew") != std::string::npos, c.animated) << result.error;
    }
    // The last screen drawn over the others.
    ASSERT_TRUE(Export(dir_.Path() / "HOMES.ANS", "homes.bin").exitCode == 0);
    const std::string homes = ReadFile(dir_.Path() / "homes.bin");
    ASSERT_EQ(homes.size(), 24u * 160);
    for (std::size_t i = 0; i < homes.size(); i += 2) ASSERT_EQ(homes[i], '9') << i;
}

TEST_F(ExportMotion, TheCollectionIndexSaysWhichPiecesAreAnimated) {
    fs::create_directories(dir_.Path() / "in");
    for (const MotionCase& c : MotionCases()) {
        std::ofstream(dir_.Path() / "in" / c.name, std::ios::binary) << c.bytes;
    }
    const std::vector<std::string> args = {kPxBinary, "--export", "--jobs", "2", (dir_.Path() / "in").string(),
                                           (dir_.Path() / "out").string() + "/"};
    // Twice: the second run keeps the pictures and tells it all the same.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "first run" : "second run");
        ASSERT_EQ(RunProgram(args, dir_.Path() / "err.txt"), 0) << ReadFile(dir_.Path() / "err.txt");
        const std::string index = ReadFile(dir_.Path() / "out" / "index.jsonl");
        for (const MotionCase& c : MotionCases()) {
            const std::size_t line = index.find("\"source\":\"in/" + std::string(c.name) + "\"");
            ASSERT_NE(line, std::string::npos) << c.name;
            const std::string text = index.substr(line, index.find('\n', line) - line);
            EXPECT_NE(text.find(c.animated ? "\"animated\":true" : "\"animated\":false"), std::string::npos)
                << c.name << ": " << text;
        }
    }
}

}  // namespace
}  // namespace pxtest
