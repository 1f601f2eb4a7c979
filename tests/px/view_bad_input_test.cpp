// Any byte sequence is a valid picture: whole viewings of random, cut and
// oversized files end normally and leave no scratch file behind.
#include <gtest/gtest.h>

#include <random>

#include "tests/px/render_fixture.h"
#include "tests/px/view_run.h"

namespace pxtest {
namespace {

// Random bytes without byte 26, which would end the picture early.
std::string RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) {
        b = static_cast<char>(random() & 0xFF);
        if (b == 26) b = 27;
    }
    return bytes;
}

// Random bytes drawn mostly from the interpreter's own alphabet.
std::string RandomAnsi(std::size_t size, unsigned seed) {
    static const std::string alphabet = "\x1b\x1b\x1b[[[;;0123456789mHfABCDJKsu\r\n\x08 xX\xDB\xB1";
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& b : bytes) b = alphabet[random() % alphabet.size()];
    return bytes;
}

std::string Lines(int count) {
    std::string art;
    for (int i = 1; i <= count; ++i) art += "Line " + std::to_string(i) + "\r\n";
    return art;
}

struct BadInput {
    const char* name;
    std::string bytes;
};

void PrintTo(const BadInput& b, std::ostream* os) { *os << b.name; }

class BadInputs : public ::testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, ViewingEndsNormally) {
    ViewRun run;
    run.Write("ART.ANS", GetParam().bytes);
    const RunResult result = run.Run("End Home PgDn Enter", "/V /L:1 ART.ANS");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_FALSE(run.Exists("SCROLL.DAT"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputs,
    ::testing::Values(BadInput{"RandomBytes", RandomBytes(100000, 1)},
                      BadInput{"RandomSequences", RandomAnsi(200000, 2)},
                      BadInput{"CutInsideSequence", Esc("~[1;33;44mHello~[12;4")},
                      BadInput{"OnlyEscapes", std::string(10001, '\x1b')},
                      BadInput{"NoLineFeedIn300Kb", std::string(300000, '\xDB')},
                      BadInput{"SeventyThousandLines", Lines(70000)}),
    [](const auto& info) { return std::string(info.param.name); });

// A full disk stops the program with the runtime's write error, whether
// the scratch file fills while lines scroll out or at the end of the file.
TEST(BadInputWrap, FullDiskStopsWithWriteError) {
    for (int lines : {10, 1000}) {
        ViewRun run;
        run.Write("ART.ANS", Lines(lines));
        const RunResult result = run.Run("Enter", "/V /L:1 ART.ANS", "--disk-free 1");
        EXPECT_EQ(result.exitCode, 101) << lines << " lines";
    }
}

// A 160-column file of `count` lines, line i starting with "Line i" in
// light grey, the rest of its 160 cells blank.
std::string WideLines(int count) {
    std::string bin;
    bin.reserve(static_cast<std::size_t>(count) * 320);
    for (int i = 1; i <= count; ++i) {
        std::string text = "Line " + std::to_string(i);
        text.resize(160, ' ');
        for (char c : text) bin += {c, '\x07'};
    }
    return bin;
}

// A picture keeps its first 63,999 lines, the most the 16-bit line numbers
// hold beside the negative positions, and stops there: End shows lines
// 63,975 to 63,999 however long the file, and a scroll-in that runs to its
// end leaves that page too. The same for a 160-column file.
TEST(BadInputWrap, PicturesStopAtTheirFirst63999Lines) {
    struct Case {
        const char* name;
        std::string file;
        std::string bytes;
        std::string keys;
    };
    const std::vector<Case> cases = {
        {"TheLongestWhole", "ART.ANS", Lines(63999), "End"},
        {"SeventyThousandLines", "ART.ANS", Lines(70000), "End"},
        {"ExactlyAWrap", "ART.ANS", Lines(65536), "End"},
        {"JustPastTheLimit", "ART.ANS", Lines(64000), "End"},
        {"ScrollInToTheEnd", "ART.ANS", Lines(64100), ""},
        {"WideFile", "ART.BIN", WideLines(64100), "End"},
    };
    Grid want;
    for (int line = 63975; line <= 63999; ++line) want.chars.push_back("Line " + std::to_string(line));
    for (const Case& c : cases) {
        ViewRun run;
        run.Write(c.file, c.bytes);
        const RunResult result = run.Run(c.keys, "/V /L:1 " + c.file);
        // The script ends while the last page waits for a key.
        EXPECT_EQ(result.exitCode, 124) << c.name;
        ASSERT_EQ(result.cells.size(), 25u * 160u) << c.name;
        EXPECT_EQ(CompareCells(result.cells.data(), 25, want), "") << c.name;
        EXPECT_FALSE(run.Exists("SCROLL.DAT")) << c.name;
    }
}

}  // namespace
}  // namespace pxtest
