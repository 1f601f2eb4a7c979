// host::Run in-process: small static programs run under the headless host
// with argv arrays, against the virtual clock, the key script and the dumps.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/common/option_table.h"
#include "host/common/options.h"
#include "host/run.h"
#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/mouse.h"
#include "platform/video.h"

namespace {

namespace fs = std::filesystem;

// What the test programs saw.
struct Seen {
    uint16_t key = 0;
    uint64_t microseconds = 0;
};
std::vector<Seen> gSeen;
int gIdleCalls = 0;
bool gEntered = false;

void Record(uint16_t key) {
    gSeen.push_back({key, pc::NowMicroseconds()});
}

// Reads keys until Escape, then exits with 7.
void ReadUntilEscape() {
    gEntered = true;
    while (true) {
        uint16_t key = pc::KeyRead();
        Record(key);
        if (key == pc::key::Escape) pc::Terminate(7);
    }
}

// Busy for 10 steps of 10 ms, polling the keyboard between them, then reads
// keys as a program waiting for input does.
void BusyThenRead() {
    for (int step = 0; step < 10; ++step) {
        pc::AdvanceTo(pc::NowMicroseconds() + 10'000);
        while (pc::KeyAvailable()) Record(pc::KeyRead());
    }
    // Key 0 marks the end of the busy part.
    Record(0);
    ReadUntilEscape();
}

// Counts its idle calls until a key arrives.
void IdleUntilKey() {
    while (!pc::KeyAvailable()) {
        ++gIdleCalls;
        pc::Idle();
    }
    Record(pc::KeyRead());
}

// Looks at the keyboard and the mouse without ever idling or waiting, until
// a key arrives.
void SpinUntilKey() {
    while (!pc::KeyAvailable()) pc::MouseGetState();
    Record(pc::KeyRead());
}

// Looks four times at the input for each idle call, as a browser does.
void PollFourTimesAndIdle() {
    for (;;) {
        for (int look = 0; look < 4; ++look) {
            if (pc::KeyAvailable()) {
                Record(pc::KeyRead());
                return;
            }
        }
        ++gIdleCalls;
        pc::Idle();
    }
}

// Waits 20 times without reading, then reads everything.
void IdleThenReadAll() {
    for (int i = 0; i < 20; ++i) pc::Idle();
    ReadUntilEscape();
}

// A known screen: a box in the top left corner, a full block in light red
// at row 3, column 1, the cursor at row 18, column 5, bright backgrounds.
//   ╔═╗
//   ║A║
//   █
void DrawKnownScreen() {
    uint8_t* text = pc::TextMemory();
    const uint8_t rows[3][3] = {{0xC9, 0xCD, 0xBB}, {0xBA, 'A', 0xBA}, {0xDB, ' ', ' '}};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            text[row * 160 + column * 2] = rows[row][column];
            text[row * 160 + column * 2 + 1] = 0x1F;
        }
    }
    text[2 * 160 + 1] = 0x0C;
    pc::VideoSetDacRegister(pc::AttributePaletteRegister(12), 63, 0, 63);
    pc::VideoSetCursorPos(17, 4);
    pc::VideoSetBlink(false);
    pc::Terminate(3);
}

// Mode 13h with one pixel in colour 5 at (10, 20), DAC 5 pure green.
void DrawInMode13() {
    pc::VideoSetMode(0x13);
    pc::GraphicsMemory()[20 * 320 + 10] = 5;
    pc::VideoSetDacRegister(5, 0, 63, 0);
    pc::Terminate(0);
}

// Writes a digit at the top left after each key, so snaps show progress.
void CountKeysOnScreen() {
    for (uint8_t digit = '0';; ++digit) {
        pc::TextMemory()[0] = digit;
        if (pc::KeyRead() == pc::key::Escape) return;
    }
}

// The mouse's state when a button first shows, and on the read after it.
std::vector<pc::MouseState> gMouse;
void WatchMouse() {
    pc::MouseReset();
    while (true) {
        pc::MouseState state = pc::MouseGetState();
        if (state.buttons != 0) {
            gMouse.push_back(state);
            gMouse.push_back(pc::MouseGetState());
            return;
        }
        pc::Idle();
    }
}

std::vector<std::string> gCommandLine;
void KeepCommandLine() {
    gCommandLine = pc::CommandLine();
}

void NeverStarted() {
    gEntered = true;
}

struct Result {
    int status = -1;
    std::string err;
    std::string out;
};

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        gSeen.clear();
        gMouse.clear();
        gIdleCalls = 0;
        gEntered = false;
        std::string pattern = (fs::temp_directory_path() / "host_run_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    Result Run(std::vector<std::string> args, host::ProgramEntry entry) {
        host::Program program;
        program.entry = entry;
        return Run(std::move(args), program);
    }
    Result Run(std::vector<std::string> args, const host::Program& program) {
        args.insert(args.begin(), "hosttest");
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        Result result;
        ::testing::internal::CaptureStderr();
        ::testing::internal::CaptureStdout();
        result.status = host::Run(static_cast<int>(args.size()), argv.data(), program);
        result.out = ::testing::internal::GetCapturedStdout();
        result.err = ::testing::internal::GetCapturedStderr();
        return result;
    }

    static std::string ReadFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream content;
        content << in.rdbuf();
        return content.str();
    }

    fs::path dir_;
};

std::vector<uint64_t> TimesMs() {
    std::vector<uint64_t> ms;
    for (const Seen& seen : gSeen) ms.push_back(seen.microseconds / 1000);
    return ms;
}

TEST_F(HostRun, WaitsMakeTheNextEventDueAfterThePreviousDelivery) {
    Result r = Run({"--headless", "--keys", "a wait:100 b \"cd\" wait:30 Esc"}, ReadUntilEscape);
    EXPECT_EQ(r.status, 7);
    ASSERT_EQ(gSeen.size(), 5u);
    EXPECT_EQ(gSeen[0].key, pc::key::Character('a'));
    EXPECT_EQ(gSeen[3].key, pc::key::Character('d'));
    EXPECT_EQ(TimesMs(), (std::vector<uint64_t>{0, 100, 100, 100, 130}));
}

TEST_F(HostRun, IdleLetsTheClockRunAtMostOneMillisecondPerCall) {
    Result r = Run({"--headless", "--keys", "wait:10 x"}, IdleUntilKey);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(gIdleCalls, 10);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].microseconds, 10'000u);
}

// A loop that only polls lets virtual time pass after 1000 looks at one
// moment, so that the urgent key falls due at its time exactly; a loop
// that idles keeps one millisecond per idle call however often it polls.
TEST_F(HostRun, APollingLoopStillReachesTheScriptsTimes) {
    Result r = Run({"--headless", "--keys", "wait:50 !x"}, SpinUntilKey);
    EXPECT_EQ(r.status, 0);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].microseconds, 50'000u);

    gSeen.clear();
    r = Run({"--headless", "--keys", "wait:10 x"}, PollFourTimesAndIdle);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(gIdleCalls, 10);
    ASSERT_EQ(gSeen.size(), 1u);
    EXPECT_EQ(gSeen[0].microseconds, 10'000u);
}

TEST_F(HostRun, UrgentEventsArriveWhileBusyOthersOnlyWhenTheProgramWaits) {
    // The program is busy until 100 ms: "!a" arrives at its first poll, "!b"
    // 25 ms later at the next poll after that; "c" waits for the idle call.
    Result r = Run({"--headless", "--keys", "!a wait:25 !b c !Esc"}, BusyThenRead);
    EXPECT_EQ(r.status, 7);
    ASSERT_EQ(gSeen.size(), 5u);
    EXPECT_EQ(gSeen[0].key, pc::key::Character('a'));
    EXPECT_EQ(gSeen[0].microseconds, 10'000u);
    EXPECT_EQ(gSeen[1].key, pc::key::Character('b'));
    EXPECT_EQ(gSeen[1].microseconds, 40'000u);
    // The busy part is over and "c" never came during it.
    EXPECT_EQ(gSeen[2].key, 0);
    EXPECT_EQ(gSeen[3].key, pc::key::Character('c'));
    EXPECT_EQ(gSeen[4].key, pc::key::Escape);
}

TEST_F(HostRun, KeysBeyondAFullBufferWaitAtTheHeadAndNoneIsLost) {
    Result r = Run({"--headless", "--keys", "\"abcdefghijklmnopqrst\" Esc"}, IdleThenReadAll);
    EXPECT_EQ(r.status, 7);
    std::string typed;
    for (const Seen& seen : gSeen) typed += static_cast<char>(seen.key & 0xFF);
    EXPECT_EQ(typed, "abcdefghijklmnopqrst\x1B");
}

TEST_F(HostRun, ScriptEndWhileWaitingGivesStatus124AndStillDumps) {
    std::string trace = Path("trace.log");
    std::string final = Path("end.txt");
    Result r = Run({"--headless", "--keys", "a wait:5", "--trace", trace, "--final", final},
                   ReadUntilEscape);
    EXPECT_EQ(r.status, 124);
    EXPECT_NE(r.err.find("script ended"), std::string::npos) << r.err;
    EXPECT_EQ(gSeen.size(), 1u);
    EXPECT_TRUE(fs::exists(final));
    // The trailing wait passed before the end.
    EXPECT_NE(ReadFile(trace).find("5000 script ended\n"), std::string::npos) << ReadFile(trace);
}

TEST_F(HostRun, NoScriptEndsAtTheFirstWait) {
    Result r = Run({"--headless"}, ReadUntilEscape);
    EXPECT_EQ(r.status, 124);
    EXPECT_TRUE(gSeen.empty());
}

TEST_F(HostRun, ScriptFileAndKeysPlayInTheOrderGiven) {
    std::string script = Path("keys.txt");
    std::ofstream(script) << "x\n\"y z\"\n";
    Result r = Run({"--headless", "--script", script, "--keys", "Esc"}, ReadUntilEscape);
    EXPECT_EQ(r.status, 7);
    std::string typed;
    for (const Seen& seen : gSeen) typed += static_cast<char>(seen.key & 0xFF);
    EXPECT_EQ(typed, "xy z\x1B");
}

TEST_F(HostRun, SnapsAreTakenInPassingWithoutCountingAsInput) {
    std::string first = Path("first.txt");
    std::string second = Path("second.bin");
    Result r = Run({"--headless", "--keys", "snap:" + first + " a snap:" + second + " Esc"},
                   CountKeysOnScreen);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(ReadFile(first).substr(0, 1), "0");
    EXPECT_EQ(ReadFile(second).substr(0, 1), "1");
}

TEST_F(HostRun, ClicksPressAtTheCellAndReleaseOnceSeen) {
    struct Case {
        std::string token;
        uint16_t buttons;
        uint16_t x;
        uint16_t y;
    };
    const Case cases[] = {
        {"click:3,2", 1, 16, 8},
        {"rclick:80,25", 2, 632, 192},
        {"mclick:1,1", 4, 0, 0},
    };
    for (const Case& c : cases) {
        gMouse.clear();
        Result r = Run({"--headless", "--keys", c.token}, WatchMouse);
        EXPECT_EQ(r.status, 0) << c.token << r.err;
        ASSERT_EQ(gMouse.size(), 2u) << c.token;
        EXPECT_EQ(gMouse[0].buttons, c.buttons) << c.token;
        EXPECT_EQ(gMouse[0].x, c.x) << c.token;
        EXPECT_EQ(gMouse[0].y, c.y) << c.token;
        EXPECT_EQ(gMouse[1].buttons, 0) << c.token;
    }
}

TEST_F(HostRun, DosCommandLineReachesTheProgram) {
    gCommandLine.clear();
    Result r = Run({"--headless", "--", "/V", "*.ANS  /L:2"}, KeepCommandLine);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(gCommandLine, (std::vector<std::string>{"/V", "*.ANS", "/L:2"}));
}

TEST_F(HostRun, BadUsageExitsWith2AndNamesTheProgram) {
    const std::vector<std::string> cases[] = {
        {"--headless", "--keys", "Enter Bogus"},
        {"--headless", "--keys", "\"unterminated"},
        {"--headless", "--final", "screen.gif"},
        {"--headless", "--clock", "yesterday"},
        {"--headless", "--trace", "/nonexistent-dir/trace.log"},
        {"--frobnicate"},
    };
    for (const std::vector<std::string>& args : cases) {
        gEntered = false;
        Result r = Run(args, NeverStarted);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_FALSE(gEntered);
        EXPECT_EQ(r.err.rfind("hosttest: ", 0), 0u) << r.err;
    }
}

host::Program Described(host::ProgramEntry entry) {
    host::Program program;
    program.entry = entry;
    program.version = "(Test) 9.9";
    program.arguments = "[THINGS]";
    program.summary = "A program that tests.\n";
    return program;
}

TEST_F(HostRun, HelpAndVersionPrintAndEndBeforeTheProgram) {
    Result r = Run({"--help"}, Described(NeverStarted));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(gEntered);
    EXPECT_EQ(r.out.rfind("Usage: hosttest [host options] [--] [THINGS]\n\nA program that tests.\n", 0), 0u) << r.out;
    for (const host::OptionRow& row : host::OptionTable()) {
        if (row.scope != host::OptionScope::Host) continue;
        EXPECT_NE(r.out.find("  " + std::string(row.name)), std::string::npos) << row.name;
    }
    r = Run({"--headless", "--version"}, Described(NeverStarted));
    EXPECT_EQ(r.status, 0);
    EXPECT_FALSE(gEntered);
    EXPECT_EQ(r.out, "hosttest (Test) 9.9\n");
}

TEST_F(HostRun, BadOptionsPrintTheShortUsage) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--frobnicate"},
                                                 std::vector<std::string>{"--root"},
                                                 std::vector<std::string>{"--free-memory", "lots"}}) {
        Result r = Run(args, Described(NeverStarted));
        EXPECT_EQ(r.status, 2);
        EXPECT_FALSE(gEntered);
        EXPECT_NE(r.err.find("\nUsage: hosttest [host options] [--] [THINGS]\nTry 'hosttest --help' for more.\n"),
                  std::string::npos)
            << r.err;
        EXPECT_TRUE(r.out.empty());
    }
}

// A word that can only be a host path and names nothing there stops the
// program before it starts, as a Linux tool does; a DOS file specification
// or --root lets it start.
TEST_F(HostRun, AMissingHostPathEndsWithStatus1AndTheSystemsWords) {
    const host::Program program = Described(NeverStarted);
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    const Case cases[] = {
        {{"--headless", Path("nonexistent")}, 1, "hosttest: " + Path("nonexistent") + ": No such file or directory\n"},
        {{"--headless", "/V", "nothing"}, 1, "hosttest: nothing: No such file or directory\n"},
        {{"--headless", "*.ANS"}, 0, ""},
        {{"--headless", "C:\\NOTHING\\"}, 0, ""},
        {{"--headless", "--root", dir_.string(), "nothing"}, 0, ""},
    };
    for (const Case& c : cases) {
        gEntered = false;
        Result r = Run(c.args, program);
        EXPECT_EQ(r.status, c.status) << ::testing::PrintToString(c.args);
        EXPECT_EQ(gEntered, c.status == 0);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
    // -h is --help.
    Result r = Run({"-h"}, program);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, Run({"--help"}, program).out);
    EXPECT_EQ(r.out.rfind("Usage: hosttest ", 0), 0u) << r.out;
}

std::string gStartFile;
void KeepStartFile(const std::string& dosPath) { gStartFile = dosPath; }

std::string gRootSeen;
void KeepRoot() {
    gEntered = true;
    gRootSeen = pc::Config().rootDirectory;
}

// A host file named on the command line reaches the program as its DOS
// path on drive C:, its directory.
TEST_F(HostRun, HostFileReachesTheProgramByItsDosName) {
    fs::create_directories(dir_ / "art");
    std::ofstream(dir_ / "art" / "a long name.ans") << "x";
    std::ofstream(dir_ / "art" / "short.ans") << "x";
    host::Program program = Described(KeepRoot);
    program.openAtStart = KeepStartFile;
    struct Case {
        std::string file;
        std::string dosPath;
    };
    for (const Case& c : {Case{"short.ans", "C:\\SHORT.ANS"}, Case{"a long name.ans", "C:\\ALONGN~1.ANS"}}) {
        gStartFile.clear();
        gEntered = false;
        Result r = Run({"--headless", Path("art/" + c.file)}, program);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(gStartFile, c.dosPath);
        EXPECT_EQ(fs::path(gRootSeen), dir_ / "art");
    }
    // A directory opens nothing.
    gStartFile.clear();
    EXPECT_EQ(Run({"--headless", Path("art")}, program).status, 0);
    EXPECT_EQ(gStartFile, "");
    EXPECT_EQ(fs::path(gRootSeen), dir_ / "art");
}

// A program with a data file of its own takes a host file only by that
// name, in any letter case.
TEST_F(HostRun, ADataFileMustHaveTheProgramsName) {
    std::ofstream(dir_ / "issue.dat") << "x";
    std::ofstream(dir_ / "Fenk-04.dat") << "x";
    host::Program program = Described(KeepRoot);
    program.dataFile = "FENK-04.DAT";
    Result r = Run({"--headless", Path("issue.dat")}, program);
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(gEntered);
    EXPECT_NE(r.err.find("is not named FENK-04.DAT"), std::string::npos) << r.err;
    r = Run({"--headless", Path("Fenk-04.dat")}, program);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(gEntered);
    EXPECT_EQ(fs::path(gRootSeen), dir_);
}

TEST_F(HostRun, WithoutHeadlessRunsHeadlessWithANote) {
    // Neither a display nor a terminal, wherever the test runs.
    struct NoDisplayNoTerminal {
        NoDisplayNoTerminal() {
            for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
                if (const char* value = std::getenv(name)) saved.emplace_back(name, value);
                unsetenv(name);
            }
            savedStdin = dup(STDIN_FILENO);
            const int nothing = open("/dev/null", O_RDONLY);
            dup2(nothing, STDIN_FILENO);
            close(nothing);
        }
        ~NoDisplayNoTerminal() {
            for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
            dup2(savedStdin, STDIN_FILENO);
            close(savedStdin);
        }
        std::vector<std::pair<std::string, std::string>> saved;
        int savedStdin = -1;
    } noDisplayNoTerminal;
    Result r = Run({"--keys", "Esc"}, ReadUntilEscape);
    EXPECT_EQ(r.status, 7);
    EXPECT_NE(r.err.find("hosttest: "), std::string::npos);
}

TEST_F(HostRun, TraceLinesAreStampedWithVirtualTime) {
    std::string trace = Path("trace.log");
    Result r = Run({"--headless", "--keys", "wait:3 Esc", "--trace", trace}, ReadUntilEscape);
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(ReadFile(trace), "3000 exit 7\n");
}

// Reads a PNG back: its size and the RGB of one pixel.
struct PngPixel {
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    std::array<int, 3> rgb{};
};
PngPixel ReadPngPixel(const std::string& path, int x, int y) {
    PngPixel result;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return result;
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return result;
    result.width = image.width;
    result.height = image.height;
    for (int i = 0; i < 3; ++i) result.rgb[i] = pixels[(y * image.width + x) * 3 + i];
    return result;
}

TEST_F(HostRun, FinalDumpsOfAKnownTextScreen) {
    Result r = Run({"--headless", "--final", Path("s.txt"), "--final", Path("s.bin"), "--final",
                    Path("s.json"), "--final", Path("s.dac"), "--final", Path("s.png")},
                   DrawKnownScreen);
    EXPECT_EQ(r.status, 3);

    std::string text = ReadFile(Path("s.txt"));
    std::string blanks77(77, ' ');
    std::string expectedTop = "╔═╗" + blanks77 + "\n" + "║A║" + blanks77 + "\n" + "█  " +
                              blanks77 + "\n";
    EXPECT_EQ(text.substr(0, expectedTop.size()), expectedTop);
    std::string blankRow(80, ' ');
    std::string rest;
    for (int row = 3; row < 25; ++row) rest += blankRow + "\n";
    EXPECT_EQ(text.substr(expectedTop.size()), rest);

    std::string cells = ReadFile(Path("s.bin"));
    ASSERT_EQ(cells.size(), 4000u);
    EXPECT_EQ(static_cast<uint8_t>(cells[0]), 0xC9);
    EXPECT_EQ(static_cast<uint8_t>(cells[1]), 0x1F);
    EXPECT_EQ(static_cast<uint8_t>(cells[160 + 2]), 'A');
    EXPECT_EQ(static_cast<uint8_t>(cells[320 + 1]), 0x0C);
    EXPECT_EQ(static_cast<uint8_t>(cells[3999]), 0x07);

    EXPECT_EQ(ReadFile(Path("s.json")),
              "{\"mode\":\"03h\",\"rows\":25,\"cursor\":{\"row\":18,\"column\":5,"
              "\"visible\":true},\"background\":\"bright\"}\n");

    std::string dac = ReadFile(Path("s.dac"));
    ASSERT_EQ(dac.size(), 768u);
    std::size_t red = pc::AttributePaletteRegister(12) * 3u;
    EXPECT_EQ(dac.substr(red, 3), std::string("\x3F\x00\x3F", 3));

    // The full block at row 3, column 1 in DAC colour (63, 0, 63).
    PngPixel pixel = ReadPngPixel(Path("s.png"), 4, 2 * 16 + 8);
    EXPECT_EQ(pixel.width, 640u);
    EXPECT_EQ(pixel.height, 400u);
    EXPECT_EQ(pixel.rgb, (std::array<int, 3>{255, 0, 255}));
}

// --nine-dot: the picture in the VGA's 9-dot cells; the line-drawing ═ at
// column 2 carries its lines into the ninth column, the letter A below it
// leaves that column in its background. Without it, 8-dot cells.
TEST_F(HostRun, NineDotPicturesOnlyWhenAsked) {
    Result r = Run({"--headless", "--nine-dot", "--final", Path("nine.png")}, DrawKnownScreen);
    EXPECT_EQ(r.status, 3);
    const uint8_t* font = pc::VideoFont16();
    int lines = 0;
    for (int y = 0; y < 16; ++y) {
        SCOPED_TRACE(y);
        const bool lit = font[0xCD * 16 + y] & 1;
        lines += lit;
        const PngPixel pixel = ReadPngPixel(Path("nine.png"), 9 + 8, y);
        EXPECT_EQ(pixel.width, 720u);
        EXPECT_EQ(pixel.rgb, lit ? (std::array<int, 3>{255, 255, 255}) : (std::array<int, 3>{0, 0, 170}));
        EXPECT_EQ(ReadPngPixel(Path("nine.png"), 9 + 8, 16 + y).rgb, (std::array<int, 3>{0, 0, 170}));
    }
    EXPECT_EQ(lines, 2);
    r = Run({"--headless", "--final", Path("eight.png")}, DrawKnownScreen);
    EXPECT_EQ(ReadPngPixel(Path("eight.png"), 0, 0).width, 640u);
}

TEST_F(HostRun, FinalDumpsInAGraphicsMode) {
    Result r = Run({"--headless", "--final", Path("g.png")}, DrawInMode13);
    EXPECT_EQ(r.status, 0);
    PngPixel pixel = ReadPngPixel(Path("g.png"), 10, 20);
    EXPECT_EQ(pixel.rgb, (std::array<int, 3>{0, 255, 0}));
}

void Enter80x50() {
    pc::VideoLoadRomFont8x8();
}
void EnterMode0D() {
    pc::VideoSetMode(0x0D);
}
void EnterMode13() {
    pc::VideoSetMode(0x13);
}

TEST_F(HostRun, DumpSizesFollowTheMode) {
    struct Case {
        const char* name;
        host::ProgramEntry entry;
        std::size_t rows;
        png_uint_32 width;
        png_uint_32 height;
        std::string json;
    };
    const Case cases[] = {
        {"80x50", Enter80x50, 50, 640, 400, "{\"mode\":\"03h\",\"rows\":50,"},
        // Graphics modes: the text memory's first 25 rows.
        {"0Dh", EnterMode0D, 25, 320, 200, "{\"mode\":\"0Dh\",\"rows\":25,"},
        {"13h", EnterMode13, 25, 320, 200, "{\"mode\":\"13h\",\"rows\":25,"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Run({"--headless", "--final", Path("d.txt"), "--final", Path("d.bin"),
                        "--final", Path("d.png"), "--final", Path("d.json")},
                       c.entry);
        EXPECT_EQ(r.status, 0) << r.err;
        // 80 characters and a line break a row.
        EXPECT_EQ(ReadFile(Path("d.txt")).size(), c.rows * 81);
        EXPECT_EQ(ReadFile(Path("d.bin")).size(), c.rows * 160);
        PngPixel png = ReadPngPixel(Path("d.png"), 0, 0);
        EXPECT_EQ(png.width, c.width);
        EXPECT_EQ(png.height, c.height);
        EXPECT_EQ(ReadFile(Path("d.json")).rfind(c.json, 0), 0u) << ReadFile(Path("d.json"));
    }
}

}  // namespace
