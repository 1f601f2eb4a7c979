// The generator of the built-in pictures: the three sources become one C++
// source; a source of the wrong height is refused and nothing is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/px/px_run.h"

namespace {

namespace fs = std::filesystem;

const fs::path kGenerator = PEMBRIX_BINARY_DIR "/tools/px_screens";
const fs::path kSources = PEMBRIX_SOURCE_DIR "/px/shell/screens";

using pxtest::ReadFile;

class Generator : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(dir / "screens");
        for (const char* name : {"main.scr", "help.scr", "exit.scr"}) {
            fs::copy_file(kSources / name, dir / "screens" / name);
        }
    }
    // The exit status; the message in `message`, the output in `output`.
    int Generate() {
        const int status = pxtest::RunProgram(
            {kGenerator.string(), (dir / "screens").string(), (dir / "out.cpp").string()}, dir / "stderr.txt");
        message = ReadFile(dir / "stderr.txt");
        output = ReadFile(dir / "out.cpp");
        return status;
    }

    pxtest::TempDir temp{"px_screens_"};
    fs::path dir = temp.Path();
    std::string message;
    std::string output;
};

TEST_F(Generator, WritesTheThreePictures) {
    ASSERT_EQ(Generate(), 0) << message;
    for (const char* declaration : {"std::array<uint8_t, kScreenBytes> MainScreen{{",
                                    "std::array<uint8_t, kScreenBytes> HelpScreen{{",
                                    "std::array<uint8_t, kExitScreenBytes> ExitScreen{{"}) {
        EXPECT_NE(output.find(declaration), std::string::npos) << declaration;
    }
}

TEST_F(Generator, RefusesASourceOfTheWrongHeight) {
    struct Case {
        const char* from;
        const char* to;
        const char* file;
        const char* message;
    };
    // The 25-row browser screen as the 17-row exit picture, and back.
    const Case cases[] = {
        {"main.scr", "exit.scr", "exit.scr:", "expected a line holding only \"fg:\""},
        {"exit.scr", "help.scr", "help.scr:", "row has 3 characters, expected 80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.to);
        fs::copy_file(kSources / c.from, dir / "screens" / c.to, fs::copy_options::overwrite_existing);
        EXPECT_NE(Generate(), 0);
        EXPECT_NE(message.find(c.file), std::string::npos) << message;
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
        EXPECT_FALSE(fs::exists(dir / "out.cpp"));
        fs::copy_file(kSources / c.to, dir / "screens" / c.to, fs::copy_options::overwrite_existing);
    }
}

}  // namespace
