// The data file: the SAUCE and presence tests, and reading one section
// line by line, with the marker rules, the 255-character cut and the end
// of the text at byte 26.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "reader/data_file.h"
#include "reader/main_sequence.h"
#include "reader_fixture.h"

namespace reader_test {
namespace {

// Small data files written into the fixture's directory are read back through the section reader
// and the SAUCE and presence tests. A section is read by opening it with its key, fetching lines
// until none is left, and closing it. Failures surface as a ProgramExit exception carrying the
// exit code. One test runs the whole main sequence under a host that removes the file midway.
class DataFile : public ReaderMachine {
protected:
    void Data(const std::string& content) { WriteFile(dir.path() / "FENK-04.DAT", content); }

    std::vector<std::string> ReadSection(const std::string& key) {
        std::vector<std::string> lines;
        reader::OpenSection(key);
        reader::LineText line;
        while (reader::NextArticleLine(line)) lines.emplace_back(line.View());
        reader::CloseSection();
        return lines;
    }
};

struct SectionCase {
    const char* name;
    std::string data;
    std::vector<std::string> expected;
};

TEST_F(DataFile, SectionReadingFollowsTheMarkerRules) {
    // Longer than the 255 characters kept. The case also expects "next" right after the cut line,
    // so the 45 characters left over must be skipped and not returned as a line.
    const std::string longLine(300, 'x');
    const std::vector<SectionCase> cases = {
        {"lines between the markers", "before\r\n" + Section("INTRO", {"one", "", "two"}) + "after\r\n",
         {"one", "", "two"}},
        {"other sections first",
         Section("DISC", {"d"}) + Section("INTRO", {"i"}), {"i"}},
        {"marker with a trailing blank is not one",
         "***-[INTRO]; \r\nwrong\r\n***-[END];\r\n" + Section("INTRO", {"right"}), {"right"}},
        {"marker in lower case is not one",
         Section("intro", {"wrong"}) + Section("INTRO", {"right"}), {"right"}},
        {"marker with text before it is not one",
         " ***-[INTRO];\r\nwrong\r\n***-[END];\r\n" + Section("INTRO", {"right"}), {"right"}},
        {"the first of two sections with one key",
         Section("INTRO", {"first"}) + Section("INTRO", {"second"}), {"first"}},
        {"empty section", Section("INTRO", {}) + Section("DISC", {"d"}), {}},
        {"no section for the key", Section("DISC", {"d"}), {}},
        {"no end marker: the file's end ends it", "***-[INTRO];\r\na\r\nb", {"a", "b"}},
        {"byte 26 ends the text", "***-[INTRO];\r\na\r\n\x1a" + Sauce(), {"a"}},
        {"a long line is cut after 255 characters", Section("INTRO", {longLine, "next"}),
         {longLine.substr(0, 255), "next"}},
    };
    for (const SectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        Data(c.data);
        // Every case asks for INTRO. Where a false marker comes first, its "wrong" line would show
        // up in the result if the marker were accepted.
        EXPECT_EQ(ReadSection("INTRO"), c.expected);
    }
}

TEST_F(DataFile, SectionOfAMissingFileStopsWithTheRuntimeError) {
    try {
        // No data file has been written in this test, so the open itself must fail. FAIL catches a
        // plain return, which would otherwise pass without a check.
        reader::OpenSection("INTRO");
        FAIL() << "OpenSection returned";
    } catch (const pc::ProgramExit& exit) {
        EXPECT_EQ(exit.code, 2);
    }
}

// The whole program, its data file taken away once it has started: the
// choice of an article stops it with the runtime error, written in the text
// mode with the adapter's palette and a visible cursor, although the menu
// had faded the palette and hidden the cursor.
TEST_F(DataFile, RuntimeErrorAfterTheFileVanishedIsReadable) {
    class VanishingFile : public pc::Host {
    public:
        explicit VanishingFile(fs::path file) : file_(std::move(file)) {}
        void Idle() override {
            // Idle can run more than once, and the overload with an error code doesn't throw when
            // the file is already gone.
            std::error_code ignored;
            fs::remove(file_, ignored);
            // The key press chooses an article in the menu, and moving the clock on by a
            // millisecond lets waits that depend on time come to an end.
            pc::KeyboardPush(pc::key::Enter);
            pc::AdvanceTo(pc::NowMicroseconds() + 1000);
        }
        void Poll() override {}

    private:
        fs::path file_;
    };
    fs::copy_file(kBuiltDataFile, dir.path() / "FENK-04.DAT");
    VanishingFile host(dir.path() / "FENK-04.DAT");
    // The host is a local object, so it is detached again before the checks and before it goes out
    // of scope.
    pc::AttachHost(&host);
    // Stays -1 if the main sequence returns without the exception, which then fails the comparison
    // with 2.
    int code = -1;
    try {
        reader::MainSequence();
    } catch (const pc::ProgramExit& exit) {
        code = exit.code;
    }
    pc::AttachHost(nullptr);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(pc::VideoMode(), 0x03);
    EXPECT_TRUE(pc::VideoCursorVisible());
    std::array<uint8_t, 768> dac{};
    pc::ReadDac(dac);
    // Each colour has three bytes, so entry 7 starts at byte 21. Its red level is 42 of 63; a
    // palette still faded would give 0 here.
    EXPECT_EQ(dac[7 * 3], 42) << "light grey";
    const uint8_t* text = pc::TextMemory();
    const std::string message = "Runtime error 002";
    // The message must start in the top left cell, in light grey on black.
    for (std::size_t i = 0; i < message.size(); ++i) {
        EXPECT_EQ(text[2 * i], static_cast<uint8_t>(message[i])) << i;
        EXPECT_EQ(text[2 * i + 1], 0x07) << i;
    }
}

TEST_F(DataFile, SauceRecordMustFillTheLast128Bytes) {
    struct Case {
        const char* name;
        std::string content;
        bool expected;
    };
    // The record counts only if the last 128 bytes begin with its upper-case id. One byte added
    // after it shifts that window, and 127 bytes are too few to hold it.
    const std::vector<Case> cases = {
        {"record alone", Sauce(), true},
        {"sections and record", Section("INTRO", {"a"}) + "\x1a" + Sauce(), true},
        {"record followed by a byte", Sauce() + "x", false},
        {"127 bytes", Sauce().substr(0, 127), false},
        {"empty file", "", false},
        {"sections only", Section("INTRO", std::vector<std::string>(20, "line")), false},
        {"lower case id", "sauce" + Sauce().substr(5), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Data(c.content);
        EXPECT_EQ(reader::HasSauceRecord("FENK-04.DAT"), c.expected);
        // The file counts as present even when its record is bad, so a damaged file can be told
        // from a missing one.
        EXPECT_TRUE(reader::FileExists("FENK-04.DAT"));
    }
    fs::remove(dir.path() / "FENK-04.DAT");
    EXPECT_FALSE(reader::HasSauceRecord("FENK-04.DAT"));
    EXPECT_FALSE(reader::FileExists("FENK-04.DAT"));
    EXPECT_FALSE(reader::FileExists(""));
}

}  // namespace
}  // namespace reader_test
