// PX as a whole, through the real binary run headless in a fresh directory:
// the usage screen, the exit codes, the memory message, the exit picture
// and the frame of the event loop.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/px/px_run.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exitCode = -1;
    std::vector<std::string> rows;  // the final text dump, one row a line
    std::string json;
    std::string trace;
};

class Program : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "c"); }

    // Runs px with host options, the key script and the DOS arguments; each
    // argument reaches the program as one word, bytes unchanged.
    Outcome Run(const std::string& keys, const std::vector<std::string>& arguments,
                const std::vector<std::string>& hostOptions = {}) {
        const pxtest::HeadlessResult run = pxtest::RunHeadless({.root = dir / "c",
                                                                .keys = keys,
                                                                .hostOptions = hostOptions,
                                                                .finals = {dir / "out.txt", dir / "out.json"},
                                                                .trace = dir / "trace.txt",
                                                                .arguments = arguments});
        Outcome outcome;
        outcome.exitCode = run.exitCode;
        std::ifstream text(dir / "out.txt");
        for (std::string line; std::getline(text, line);) outcome.rows.push_back(line);
        outcome.json = pxtest::ReadFile(dir / "out.json");
        outcome.trace = run.trace;
        return outcome;
    }

    pxtest::TempDir temp{"px_program_"};
    fs::path dir = temp.Path();
};

// The row without its trailing blanks.
std::string Trimmed(std::string row) {
    while (!row.empty() && row.back() == ' ') row.pop_back();
    return row;
}

constexpr const char* kCursorBelowThePicture = "\"cursor\":{\"row\":18,\"column\":1,\"visible\":true}";

TEST_F(Program, UsageScreen) {
    Outcome run = Run("Esc", {"/M:50", "/?", "/V"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> expected = {
        "Pembrix v3.0",
        "(c) 1996 Pembrix Software. Freeware: copy it, do not sell it.",
        "\u2500",  // 77 of them, checked below
        "Usage: PX [FileSpec] [/M:25|50|VGA25|VGA50] [/B:ON|OFF] [SS:ON|OFF] [/SEC:##]",
        "          [/A:ON|OFF] [/G:ON|OFF] [/I:ON|OFF] [/S:1|2|3|4|5 [/V] [/L:##] [/P]",
        "",
        "FileSpec : File path and mask, or just mask (ie C:\\ANSI\\*.* or *.*)",
        "      /M : Screen mode - 80x25, 80x50, VGA25, or VGA50 mode",
        "      /B : Set ScrollBack to on or off",
        "     /SS : Set SlideShow to on or off",
        "    /SEC : This is only in use when SlideShow is active and ScrollBack is",
        "           inactive.  ## specifies the number of seconds which should pass",
        "           before the next file is viewed, regardless of any keypresses.",
        "      /A : Set ASCII Mode to on or off",
        "      /G : Set Grey Scale to on or off",
        "      /I : Set KOB Color to on or off",
        "      /S : Speed - 1=No delay, 2=14400, 3=9600, 4=2400, 5=1200",
        "      /V : View all files in file mask, then exit",
        "      /L : This is only valid if '/V' was specified.",
        "           ## Specifies the number of times to loop through the list",
        "           of files (0 means loop until [ESCAPE] is pressed.",
        "      /P : Retrieve your system's palettes instead of using the",
        "           internal ones (it may take up to 10 seconds to retrieve them).",
        "",
        "",
    };
    ASSERT_EQ(run.rows.size(), expected.size());
    std::string rule;
    for (int i = 0; i < 77; ++i) rule += "\u2500";
    EXPECT_EQ(Trimmed(run.rows[2]), rule);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        if (i != 2) {
            EXPECT_EQ(Trimmed(run.rows[i]), expected[i]) << "row " << i + 1;
        }
    }
    // Ended at once: no mode set, no exit picture, the cursor below the text.
    EXPECT_EQ(run.trace.find("mode 03h"), std::string::npos);
    EXPECT_NE(run.json.find("\"cursor\":{\"row\":25,\"column\":1"), std::string::npos) << run.json;
}

TEST_F(Program, EscapeEndsWithTheExitPicture) {
    Outcome run = Run("Esc", {"/S:3", "/M:VGA50"});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_EQ(run.rows.size(), 25u);
    EXPECT_EQ(Trimmed(run.rows[12]), "                       P  E  M  B  R  I  X  v3.0");
    EXPECT_NE(run.json.find(kCursorBelowThePicture), std::string::npos) << run.json;
    EXPECT_NE(run.json.find("\"mode\":\"03h\""), std::string::npos) << run.json;
    for (std::size_t row = 17; row < 25; ++row) EXPECT_EQ(Trimmed(run.rows[row]), "") << row + 1;
    EXPECT_NE(run.trace.find("exit 0"), std::string::npos);
}

TEST_F(Program, NotEnoughMemory) {
    Outcome run = Run("Esc", {"/M:50"}, {"--free-memory", "50"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_FALSE(run.rows.empty());
    EXPECT_EQ(Trimmed(run.rows[0]), "Not enough memory!");
    EXPECT_EQ(run.trace.find("mode 03h"), std::string::npos);
    EXPECT_NE(run.json.find("\"cursor\":{\"row\":2,\"column\":1,\"visible\":true}"), std::string::npos)
        << run.json;
}

// "/P" leaves the graphics mode of the palette retrieval on the screen; the
// usage screen and the memory message that follow bring the text mode back
// first, so they are seen and the prompt comes back in text mode.
TEST_F(Program, MessagesAfterPaletteRetrievalAreShownInTextMode) {
    struct Case {
        std::vector<std::string> arguments;
        std::vector<std::string> hostOptions;
        int exitCode;
        std::string firstRow;
    };
    const std::vector<Case> cases = {
        {{"/P", "/?"}, {}, 0, "Pembrix v3.0"},
        {{"/P"}, {"--free-memory", "50"}, 1, "Not enough memory!"},
    };
    for (const Case& c : cases) {
        Outcome run = Run("Esc", c.arguments, c.hostOptions);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.firstRow;
        ASSERT_FALSE(run.rows.empty()) << c.firstRow;
        EXPECT_EQ(Trimmed(run.rows[0]), c.firstRow);
        EXPECT_NE(run.json.find("\"mode\":\"03h\""), std::string::npos) << run.json;
        EXPECT_NE(run.json.find("\"visible\":true"), std::string::npos) << run.json;
        EXPECT_LT(run.trace.rfind("mode 13h"), run.trace.rfind("mode 03h")) << c.firstRow;
    }
}

TEST_F(Program, OnlyEscapeOrTheRightButtonEndsTheLoop) {
    struct Case {
        const char* keys;
        int exitCode;
    };
    const Case cases[] = {
        {"a F1 Down Enter Space click:5,5 mclick:5,5 Esc", 0},
        {"x rclick:40,12", 0},
        {"F5 Alt-D", 124},  // the script ends while the program waits
        {"", 124},
    };
    for (const Case& c : cases) {
        Outcome run = Run(c.keys, {});
        EXPECT_EQ(run.exitCode, c.exitCode) << c.keys;
        if (c.exitCode == 0) {
            EXPECT_NE(run.json.find(kCursorBelowThePicture), std::string::npos) << c.keys;
        }
    }
}

TEST_F(Program, NoCommandLineCrashesTheStartUp) {
    const std::vector<std::vector<std::string>> lines = {
        {std::string(4000, 'x')},
        // The shell's UTF-8 for the code page bytes FFh E9h 80h and B0h B1h.
        {"\u00A0\u0398\u00C7", "\x01\x1A", "/M:\u2591\u2592"},
        {"C:\\" + std::string(300, 'D') + "\\" + std::string(300, 'm')},
        {std::string(200, '\\')},
        {"/?X", "-?", "/", "-", "|0E|LF|"},
    };
    for (const auto& arguments : lines) {
        Outcome run = Run("Esc", arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.front().substr(0, 20);
        EXPECT_NE(run.json.find(kCursorBelowThePicture), std::string::npos);
    }
}

TEST_F(Program, ViewAllOfAnEmptyDirectoryEndsAtOnce) {
    Outcome run = Run("", {"/V", "/L:2"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_NE(run.json.find(kCursorBelowThePicture), std::string::npos) << run.json;
}

}  // namespace
