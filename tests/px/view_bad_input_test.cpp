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
    for (int lines : {10, 100}) {
        ViewRun run;
        run.Write("ART.ANS", Lines(lines));
        const RunResult result = run.Run("Enter", "/V /L:1 ART.ANS", "--disk-free 1");
        EXPECT_EQ(result.exitCode, 101) << lines << " lines";
    }
}

// Past the 16-bit line numbers: 70000 lines leave LineCount at 70000 - 65536
// = 4464, so the viewer pages over the first 4464 lines only. Kept on
// purpose: pictures beyond 64000 lines are outside the design.
TEST(BadInputWrap, SeventyThousandLinesPageOverTheirFirst4464OnPurpose) {
    ViewRun run;
    run.Write("ART.ANS", Lines(70000));
    const RunResult result = run.Run("End", "/V /L:1 ART.ANS");
    ASSERT_EQ(result.cells.size(), 25u * 160u);
    Grid want;
    for (int line = 4440; line <= 4464; ++line) want.chars.push_back("Line " + std::to_string(line));
    EXPECT_EQ(CompareCells(result.cells.data(), 25, want), "");
}

}  // namespace
}  // namespace pxtest
