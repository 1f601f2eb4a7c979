// --record: the animated picture read back (frames, delays, pixels against
// snapshots of the same run at the same moments) and the asciicast played
// by asciinema in a terminal of its size (tmux), its last screen against
// the run's --final text. Small programs run in-process give the exact
// timing rules; PX itself gives a modem-speed viewing.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/run.h"
#include "platform/machine.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/host/apng_reader.h"
#include "tests/px/export_run.h"
#include "tests/px/px_run.h"

namespace {

namespace fs = std::filesystem;
using pxtest::TempDir;

constexpr uint64_t kFrame_us = 14286;

// ---- In-process programs whose screen changes at known moments.

// The cursor is hidden, so that only what the programs write changes.
void HideCursor() { pc::VideoSetCursorShape(0x2000); }

void Put(int cell, char c, uint8_t attribute) {
    pc::TextMemory()[cell * 2] = static_cast<uint8_t>(c);
    pc::TextMemory()[cell * 2 + 1] = attribute;
}

// A at once, B 100 ms later, then still until 300 ms.
void TwoWrites() {
    HideCursor();
    Put(0, 'A', 0x07);
    pc::WaitMicroseconds(100'000);
    Put(1, 'B', 0x07);
    pc::WaitMicroseconds(200'000);
}

// One blinking cell for a second, blinking on.
void OneBlinkingCell() {
    HideCursor();
    pc::VideoSetBlink(true);
    Put(0, 'X', 0x8F);
    pc::WaitMicroseconds(1'000'000);
}

// Nothing changes for 1000 s.
void LongStill() {
    HideCursor();
    Put(0, 'S', 0x07);
    pc::WaitMicroseconds(1'000'000'000);
}

// Changes that are undone before the next frame show nothing.
void UndoneWithinAFrame() {
    HideCursor();
    Put(0, 'A', 0x07);
    pc::WaitMicroseconds(20'000);
    Put(0, 'B', 0x07);
    pc::WaitMicroseconds(2'000);
    Put(0, 'A', 0x07);
    pc::WaitMicroseconds(100'000);
}

// A screen of glyphs in one colour, each cell another: a large picture and
// a small cast.
void ManyGlyphs() {
    HideCursor();
    uint32_t seed = 1;
    for (int cell = 0; cell < 80 * 25; ++cell) {
        seed = seed * 1103515245 + 12345;
        Put(cell, static_cast<char>(0x21 + (seed >> 16) % 0xDE), 0x07);
    }
    pc::WaitMicroseconds(100'000);
}

// Blank cells of every background by turns: a small picture and a large
// cast.
void ManyColours() {
    HideCursor();
    for (int cell = 0; cell < 80 * 25; ++cell) Put(cell, ' ', static_cast<uint8_t>((cell * 7 + cell / 80) % 8 << 4));
    pc::WaitMicroseconds(100'000);
}

std::vector<int> DelaysInFrames(const apngtest::Animation& a) {
    std::vector<int> delays;
    for (const apngtest::Frame& frame : a.frames) {
        EXPECT_EQ(frame.delayDenominator, 70);
        delays.push_back(frame.delayNumerator);
    }
    return delays;
}

int RunInProcess(const std::vector<std::string>& words, host::ProgramEntry entry, std::string* said = nullptr) {
    std::vector<std::string> args = {"rectest"};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::testing::internal::CaptureStderr();
    const int status = host::Run(static_cast<int>(args.size()), argv.data(), entry);
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (said != nullptr) *said = err;
    return status;
}

// Whether the cell of row 0 shows a dot (its background is black).
bool CellShowsGlyph(const apngtest::Animation& a, const apngtest::Frame& frame, int cell) {
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (frame.picture[(std::size_t(y) * a.width + cell * 8 + x) * 3] != 0) return true;
        }
    }
    return false;
}

TEST(Recording, FramesComeOnlyWithChangesAndLastAsLongAsTheyStayed) {
    struct Case {
        const char* name;
        host::ProgramEntry entry;
        std::vector<int> delays;  // in 70ths of a second, one a frame
    };
    // B is written at 100 ms and shows from the next frame's start, 7 frames
    // (100.002 ms) in; the end at 300 ms rounds to 21 frames. A frame's
    // delay says at most 65535 frames: 1000 s (69999 frames) are two frames
    // of one picture.
    // B, shown for 2 ms within the second frame, is never scanned out.
    const Case cases[] = {
        {"two writes", TwoWrites, {7, 14}},
        {"still", LongStill, {65535, 4464}},
        {"undone", UndoneWithinAFrame, {9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("record_");
        const std::string base = (dir.Path() / "run").string();
        EXPECT_EQ(RunInProcess({"--headless", "--record", base}, c.entry), 0);
        apngtest::Animation a;
        std::string error;
        ASSERT_TRUE(apngtest::ReadAnimation(base + ".png", a, error)) << error;
        EXPECT_TRUE(a.animated);
        EXPECT_EQ(a.plays, 1u);
        EXPECT_EQ(a.width, 640);
        EXPECT_EQ(a.height, 400);
        EXPECT_EQ(DelaysInFrames(a), c.delays);
        // Nothing is left under a temporary name.
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
        }
    }
}

TEST(Recording, OnlyTheChangedRectangleIsAFrameOfItsOwn) {
    TempDir dir("record_");
    const std::string base = (dir.Path() / "run").string();
    EXPECT_EQ(RunInProcess({"--headless", "--record", base}, TwoWrites), 0);
    apngtest::Animation a;
    std::string error;
    ASSERT_TRUE(apngtest::ReadAnimation(base + ".png", a, error)) << error;
    ASSERT_EQ(a.frames.size(), 2u);
    const apngtest::Frame& second = a.frames[1];
    EXPECT_EQ(second.x, 8);
    EXPECT_EQ(second.y, 0);
    EXPECT_EQ(second.width, 8);
    EXPECT_EQ(second.height, 16);
    EXPECT_TRUE(CellShowsGlyph(a, a.frames[0], 0));
    EXPECT_FALSE(CellShowsGlyph(a, a.frames[0], 1));
    EXPECT_TRUE(CellShowsGlyph(a, second, 1));
}

TEST(Recording, BlinkingCellsBlinkAtTheVgasRate) {
    TempDir dir("record_");
    const std::string base = (dir.Path() / "run").string();
    EXPECT_EQ(RunInProcess({"--headless", "--record", base}, OneBlinkingCell), 0);
    apngtest::Animation a;
    std::string error;
    ASSERT_TRUE(apngtest::ReadAnimation(base + ".png", a, error)) << error;
    // Phases of 266.667 ms from power-on, each starting with the first
    // frame at or after its edge: frames 0, 19, 38, 56, and the end at 70.
    EXPECT_EQ(DelaysInFrames(a), (std::vector<int>{19, 19, 18, 14}));
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        EXPECT_EQ(CellShowsGlyph(a, a.frames[i], 0), i % 2 == 0) << "frame " << i;
    }
}

TEST(Recording, AFileThatCannotBeMadeStopsTheRunBeforeItStarts) {
    TempDir dir("record_");
    const std::string base = (dir.Path() / "missing" / "run").string();
    const std::vector<std::string> args = {pxtest::kPxBinary, "--headless", "--record", base, "--keys", "Esc"};
    const fs::path err = dir.Path() / "err.txt";
    EXPECT_EQ(pxtest::RunProgram(args, err), 2);
    EXPECT_NE(pxtest::ReadFile(err).find("run.png: No such file or directory"), std::string::npos)
        << pxtest::ReadFile(err);
}

// A recording one of whose files cannot be written leaves neither, nor
// anything under a temporary name: with files limited to 32 KB
// (RLIMIT_FSIZE), a screen whose picture does not fit but whose cast does
// (58 KB and 4 KB), and one whose picture fits but not its cast (18 KB and
// 44 KB).
TEST(Recording, AFileThatCannotBeWrittenLeavesNeither) {
    TempDir dir("record_");
    const std::string base = (dir.Path() / "run").string();
    struct Case {
        const char* name;
        host::ProgramEntry entry;
    };
    const Case cases[] = {
        {"the picture does not fit", ManyGlyphs},
        {"the cast does not fit", ManyColours},
    };
    rlimit unlimited{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &unlimited), 0);
    const rlimit small{32 * 1024, unlimited.rlim_max};
    const auto ignored = std::signal(SIGXFSZ, SIG_IGN);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        std::string said;
        const int status = RunInProcess({"--headless", "--record", base}, c.entry, &said);
        setrlimit(RLIMIT_FSIZE, &unlimited);
        EXPECT_EQ(status, 1);
        EXPECT_NE(said.find("File too large"), std::string::npos) << said;
        for (const auto& entry : fs::directory_iterator(dir.Path())) {
            ADD_FAILURE() << entry.path().filename() << " left behind";
            fs::remove(entry.path());
        }
    }
    std::signal(SIGXFSZ, ignored);
    // Without the limit both are written.
    for (const Case& c : cases) {
        EXPECT_EQ(RunInProcess({"--headless", "--record", base}, c.entry), 0) << c.name;
        EXPECT_GT(fs::file_size(base + ".png"), 0u) << c.name;
        EXPECT_GT(fs::file_size(base + ".cast"), 0u) << c.name;
    }
}

// A snap is written while the program runs and the picture after it: a
// snap at the picture's path, however written, stops the run before it
// starts, as --final does.
TEST(Recording, ASnapAtTheRecordingsPictureIsRefused) {
    TempDir dir("record_");
    const std::string base = (dir.Path() / "run").string();
    for (const std::string& snap : {base + ".png", dir.Path().string() + "/./run.png",
                                    dir.Path().string() + "/none/../run.png"}) {
        SCOPED_TRACE(snap);
        std::string said;
        EXPECT_EQ(RunInProcess({"--headless", "--record", base, "--keys", "wait:100 snap:" + snap}, TwoWrites, &said),
                  2);
        EXPECT_NE(said.find("snap:" + snap + " is the picture --record " + base + " writes"), std::string::npos)
            << said;
        EXPECT_TRUE(fs::is_empty(dir.Path()));
    }
    // A snap beside it lets the run go on.
    EXPECT_EQ(RunInProcess({"--headless", "--record", base, "--keys", "wait:100 snap:" + base + "-snap.png"}, TwoWrites),
              0);
    EXPECT_TRUE(fs::exists(base + ".png"));
}

// ---- PX viewing a piece at 2400 bps.

// A made piece of 10 coloured lines, about 0.9 s at 2400 bps.
void WritePiece(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    for (int line = 0; line < 10; ++line) {
        out << "\x1b[1;" << 31 + line % 7 << ";4" << line % 8 << "m" << "line " << line << " of the made piece"
            << "\x1b[0m\r\n";
    }
}

bool HaveTool(const char* name) {
    const std::string command = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The screen tmux shows after asciinema played the cast in a terminal of
// the given size: one line a row, trailing blanks taken off.
std::string PlayedScreen(const fs::path& cast, int columns, int rows, const fs::path& work) {
    const std::string socket = "pxrec" + std::to_string(getpid());
    const fs::path done = work / "played";
    const std::string play = "asciinema play -i 0.02 -s 20 '" + cast.string() + "'; touch '" + done.string() +
                             "'; sleep 60";
    const std::string start = "tmux -L " + socket + " -f /dev/null new-session -d -x " + std::to_string(columns) +
                              " -y " + std::to_string(rows) + " \"" + play + "\"";
    if (std::system(start.c_str()) != 0) return "tmux did not start";
    for (int i = 0; i < 300 && !fs::exists(done); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const fs::path screen = work / "screen.txt";
    const bool captured = std::system(("tmux -L " + socket + " capture-pane -p > '" + screen.string() + "'").c_str()) == 0;
    if (std::system(("tmux -L " + socket + " kill-server").c_str()) != 0 && captured) return "tmux did not end";
    return captured ? pxtest::ReadFile(screen) : "tmux did not show its screen";
}

std::string WithoutTrailingBlanks(const std::string& text) {
    std::istringstream lines(text);
    std::string out;
    std::string line;
    std::vector<std::string> kept;
    while (std::getline(lines, line)) {
        while (!line.empty() && line.back() == ' ') line.pop_back();
        kept.push_back(line);
    }
    while (!kept.empty() && kept.back().empty()) kept.pop_back();
    for (const std::string& l : kept) out += l + "\n";
    return out;
}

TEST(Recording, AModemViewingOfPxMatchesItsSnapshotsAndItsCastPlaysToTheFinalScreen) {
    struct Case {
        const char* name;
        std::vector<std::string> options;
        std::vector<std::string> switches;
        int width;
        int rows;
    };
    const Case cases[] = {
        {"80x25", {}, {"/B:OFF", "/S:4"}, 640, 25},
        {"80x50, 9-dot cells", {"--nine-dot"}, {"/B:OFF", "/S:4", "/M:50"}, 720, 50},
    };
    const bool canPlay = HaveTool("asciinema") && HaveTool("tmux");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir("record_px_");
        WritePiece(dir.Path() / "PIECE.ANS");
        const fs::path base = dir.Path() / "recording";
        // The view's snapshot at 2.1 s; the browser's at 2.7 s, in a blink
        // phase that shows its blinking characters (the eleventh), as the
        // snapshots draw them. Each is looked for in the frame shown a
        // little before, as Enter follows the first at the same moment.
        std::vector<std::string> args = {pxtest::kPxBinary, "--headless", "--record", base.string(),
                                         "--final", (dir.Path() / "final.txt").string(),
                                         "--final", (dir.Path() / "final.png").string(),
                                         "--keys", "wait:2100 snap:" + (dir.Path() / "view.png").string() +
                                             " Enter wait:600 snap:" + (dir.Path() / "browser.png").string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back((dir.Path() / "PIECE.ANS").string());
        args.insert(args.end(), c.switches.begin(), c.switches.end());
        ASSERT_EQ(pxtest::RunProgram(args, dir.Path() / "err.txt"), 124) << pxtest::ReadFile(dir.Path() / "err.txt");

        apngtest::Animation a;
        std::string error;
        ASSERT_TRUE(apngtest::ReadAnimation(base.string() + ".png", a, error)) << error;
        EXPECT_EQ(a.width, c.width);
        // The piece comes a few characters a frame: one frame for most.
        EXPECT_GT(a.frames.size(), 50u);
        double total = 0;
        for (const apngtest::Frame& frame : a.frames) total += frame.Seconds();
        EXPECT_NEAR(total, 2.7, 0.03);
        for (const auto& [name, seconds] : {std::pair{"view.png", 2.05}, std::pair{"browser.png", 2.65},
                                            std::pair{"final.png", 99.0}}) {
            pxtest::Picture snapshot;
            ASSERT_TRUE(pxtest::ReadPicture(dir.Path() / name, snapshot)) << name;
            const apngtest::Frame* frame = apngtest::FrameAt(a, seconds);
            ASSERT_NE(frame, nullptr);
            EXPECT_EQ(snapshot.width, a.width);
            EXPECT_TRUE(frame->picture == snapshot.rgb) << name << " differs from the frame at " << seconds << " s";
        }

        // The cast: its header's size, events in time order, and its last
        // screen as asciinema plays it.
        const std::string cast = pxtest::ReadFile(base.string() + ".cast");
        std::istringstream lines(cast);
        std::string header;
        std::getline(lines, header);
        EXPECT_NE(header.find("\"version\": 2"), std::string::npos) << header;
        EXPECT_NE(header.find("\"width\": 80, \"height\": " + std::to_string(c.rows)), std::string::npos) << header;
        double last = -1;
        std::string event;
        const std::regex eventForm(R"(^\[([0-9]+\.[0-9]{6}), "o", ".*"\]$)");
        int events = 0;
        while (std::getline(lines, event)) {
            std::smatch match;
            ASSERT_TRUE(std::regex_match(event, match, eventForm)) << event.substr(0, 80);
            const double at = std::stod(match[1]);
            EXPECT_GE(at, last);
            last = at;
            ++events;
        }
        EXPECT_GT(events, 50);
        EXPECT_LE(last, 2.7);
        if (canPlay) {
            EXPECT_EQ(WithoutTrailingBlanks(PlayedScreen(base.string() + ".cast", 80, c.rows, dir.Path())),
                      WithoutTrailingBlanks(pxtest::ReadFile(dir.Path() / "final.txt")));
        }
    }
    if (!canPlay) GTEST_SKIP() << "asciinema or tmux is not installed: the casts were not played";
}

// In real time the terminal's front-end sleeps while PX waits for a key:
// what the screen showed then is recorded too, each screen as long as it
// stood. Keys typed a second apart move the highlight twice, then end PX.
TEST(Recording, ATerminalSessionRecordsEachScreenForAsLongAsItStood) {
    if (!HaveTool("script")) GTEST_SKIP() << "script (a pseudo-terminal) is not installed";
    TempDir dir("record_terminal_");
    WritePiece(dir.Path() / "PIECE.ANS");
    WritePiece(dir.Path() / "OTHER.ANS");
    const std::string base = (dir.Path() / "session").string();
    const std::string px = std::string(pxtest::kPxBinary) + " --terminal --record '" + base +
                           "' --keys 'wait:1000 Down wait:1000 Up wait:1000 Esc' '" + dir.Path().string() + "' '*.*'";
    const std::string command = "TERM=xterm-256color script -qec \"" + px + "\" /dev/null >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    apngtest::Animation a;
    std::string error;
    ASSERT_TRUE(apngtest::ReadAnimation(base + ".png", a, error)) << error;
    const std::vector<int> delays = DelaysInFrames(a);
    // The browser, the highlight moved down, moved back, the exit picture;
    // the two moves stood a second each (the browser's own time is what is
    // left of the first second once PX started).
    ASSERT_GE(delays.size(), 4u);
    EXPECT_GE(delays[delays.size() - 3], 56) << "moved down";
    EXPECT_GE(delays[delays.size() - 2], 56) << "moved back";
}

// An independent decoder (apngdis, Debian's APNG disassembler) sees the
// same frames and delays as the reader above.
TEST(Recording, AnotherDecoderSeesTheSameFrames) {
    if (!HaveTool("apngdis")) GTEST_SKIP() << "apngdis is not installed";
    TempDir dir("record_");
    const std::string base = (dir.Path() / "run").string();
    EXPECT_EQ(RunInProcess({"--headless", "--record", base}, OneBlinkingCell), 0);
    const std::string command = "cd '" + dir.Path().string() + "' && apngdis run.png frame >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    apngtest::Animation a;
    std::string error;
    ASSERT_TRUE(apngtest::ReadAnimation(base + ".png", a, error)) << error;
    for (std::size_t i = 0; i < a.frames.size(); ++i) {
        const std::string name = "frame" + std::to_string(i + 1);
        EXPECT_EQ(pxtest::ReadFile(dir.Path() / (name + ".txt")),
                  "delay=" + std::to_string(a.frames[i].delayNumerator) + "/70\n");
        pxtest::Picture picture;
        ASSERT_TRUE(pxtest::ReadPicture(dir.Path() / (name + ".png"), picture)) << name;
        EXPECT_TRUE(picture.rgb == a.frames[i].picture) << name;
    }
    EXPECT_FALSE(fs::exists(dir.Path() / ("frame" + std::to_string(a.frames.size() + 1) + ".png")));
}

}  // namespace
