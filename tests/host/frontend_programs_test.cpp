// The built programs run in the terminal (on a pseudo-terminal) and in the
// window (under Xvfb): PX ends as it does headless, says nothing on
// standard error, and gives the terminal back on every way out; the
// reader's title stays its 2.5 s on real time.
#include <gtest/gtest.h>

#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kPx = PEMBRIX_BINARY_DIR "/px/px";
const std::string kReader = PEMBRIX_BINARY_DIR "/reader/reader";
const std::string kReaderRoot = PEMBRIX_BINARY_DIR "/reader";
constexpr const char* kEnterScreen = "\x1b[?1049h";
constexpr const char* kLeaveScreen = "\x1b[?1049l";
// Only a guard against a hung program; no result depends on it.
constexpr int kGuard_ms = 60'000;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

class FrontendPrograms : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "frontend_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        fs::create_directory(dir_ / "c");
    }
    void TearDown() override { fs::remove_all(dir_); }

    // PX headless on the empty drive, Escape at once: the exit screen.
    std::string HeadlessExitScreen() {
        const std::string dump = (dir_ / "headless.txt").string();
        const std::string command = "'" + kPx + "' --headless --root '" + (dir_ / "c").string() +
                                    "' --keys Esc --final '" + dump + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadFile(dump);
    }

    fs::path dir_;
};

// The time from the reader's text mode (its title goes up at once) to the
// first palette read of the fade after it, from a trace.
double TitleSeconds(const std::string& trace) {
    std::istringstream lines(trace);
    std::string line;
    long long shown = -1;
    while (std::getline(lines, line)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos) continue;
        const long long at = std::stoll(line.substr(0, blank));
        const std::string event = line.substr(blank + 1);
        if (shown < 0 && event == "mode 03h") shown = at;
        if (shown >= 0 && event.rfind("dac-port", 0) == 0) return (at - shown) / 1e6;
    }
    return -1;
}

// From the first to the last palette write of the reader's title fade and
// menu fade-in, one write per retrace, in seconds.
double FadeSeconds(const std::string& trace) {
    std::istringstream lines(trace);
    std::string line;
    long long first = -1;
    long long last = -1;
    while (std::getline(lines, line)) {
        const std::size_t blank = line.find(' ');
        if (blank == std::string::npos || line.compare(blank + 1, 8, "dac-port") != 0) continue;
        const long long at = std::stoll(line.substr(0, blank));
        if (first < 0) first = at;
        last = at;
    }
    return first < 0 ? -1 : (last - first) / 1e6;
}

// Where the window test runs: xvfb-run, which CI always has.
bool XvfbRunMissing() { return std::system("command -v xvfb-run >/dev/null 2>&1") != 0; }
bool InCi() { return std::getenv("CI") != nullptr; }

enum class Ending { Escape, CtrlC, Terminate, ScriptEnds };

struct PtyRun {
    int status = -1;
    std::string output;
};

// Runs PX with --terminal on a new pseudo-terminal of 80 x 25 and ends it
// the given way once it has taken the terminal (its output holds `taken`).
PtyRun RunOnPty(const std::vector<std::string>& args, Ending ending, const char* term = "xterm-256color",
                const char* taken = kEnterScreen) {
    PtyRun run;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    int master = -1;
    const pid_t child = forkpty(&master, nullptr, nullptr, &size);
    if (child < 0) return run;
    if (child == 0) {
        std::vector<char*> argv;
        for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        unsetenv("COLORTERM");
        setenv("TERM", term, 1);
        execv(argv[0], argv.data());
        _exit(127);
    }
    bool ended = false;
    while (true) {
        pollfd input{master, POLLIN, 0};
        if (poll(&input, 1, kGuard_ms) <= 0) {
            kill(child, SIGKILL);
            break;
        }
        char bytes[4096] = {};
        const ssize_t count = read(master, bytes, sizeof bytes);
        if (count <= 0) break;
        run.output.append(bytes, static_cast<std::size_t>(count));
        if (!ended && run.output.find(taken) != std::string::npos) {
            ended = true;
            switch (ending) {
            case Ending::Escape: EXPECT_EQ(write(master, "\x1b", 1), 1); break;
            case Ending::CtrlC: EXPECT_EQ(write(master, "\x03", 1), 1); break;
            case Ending::Terminate: kill(child, SIGTERM); break;
            case Ending::ScriptEnds: break;
            }
        }
    }
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    return run;
}

TEST_F(FrontendPrograms, TerminalIsGivenBackOnEveryEnding) {
    const std::string headless = HeadlessExitScreen();
    struct Case {
        Ending ending;
        int status;
    };
    const Case cases[] = {{Ending::Escape, 0}, {Ending::CtrlC, 130}, {Ending::Terminate, 143}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ending));
        const std::string dump = (dir_ / "terminal.txt").string();
        fs::remove(dump);
        const PtyRun run = RunOnPty({kPx, "--terminal", "--root", (dir_ / "c").string(), "--final", dump},
                                    c.ending);
        EXPECT_EQ(run.status, c.status);
        const std::size_t enter = run.output.find(kEnterScreen);
        const std::size_t leave = run.output.rfind(kLeaveScreen);
        ASSERT_NE(enter, std::string::npos);
        ASSERT_NE(leave, std::string::npos);
        EXPECT_LT(enter, leave);
        // The browser was drawn in between: its colours and its frame.
        EXPECT_NE(run.output.find("\x1b[38;5;", enter), std::string::npos);
        EXPECT_NE(run.output.find("F1", enter), std::string::npos);
        if (c.ending == Ending::Escape) {
            EXPECT_EQ(ReadFile(dump), headless);
            // The exit screen stays on the normal screen, as DOS left it.
            EXPECT_NE(run.output.find("\r\n", leave), std::string::npos);
        }
    }
}

// Each terminal as its terminfo entry has it, shown a piece of black text
// on a light background and then the browser: xterm's and screen's 256
// colours and alternate screens; the Linux console's eight colours (bright
// ones in bold), no alternate screen and the older mouse reports; vt100's
// and xterm-mono's no colour at all, the light cells in reverse video and
// bright text in bold. A terminal that cannot place the cursor, or that
// terminfo does not know, is refused with exit status 2 and is sent
// nothing but the reason.
TEST_F(FrontendPrograms, TheTerminalDoesWhatTerminfoSays) {
    std::ofstream(dir_ / "c" / "LIGHT.ANS", std::ios::binary) << "\x1b[0;30;47mLight piece\x1b[0m\r\n";
    struct Case {
        const char* term;
        int status;
        std::vector<std::string> sent;
        std::vector<std::string> notSent;
    };
    const Case cases[] = {
        {"xterm-256color", 0, {kEnterScreen, "\x1b[38;5;", "\x1b[?1006h"}, {"\x1b[7m"}},
        {"screen-256color", 0, {kEnterScreen, "\x1b[38;5;"}, {"\x1b[?1006h", "\x1b[7m"}},
        {"linux", 0, {"\x1b[?1000h", "\x1b[?1000l", "\x1b[30;47m", ";47m", "\x1b[1;"},
         {kEnterScreen, "\x1b[38;5;", "\x1b[38;2;", "\x1b[?1006h"}},
        {"vt100", 0, {"\x1b[7mLight piece", "\x1b[1m"}, {kEnterScreen, "\x1b[?1000h", "\x1b[30", "47m", "\x1b[38;"}},
        {"xterm-mono", 0, {"\x1b" "7\x1b[?47h", "\x1b[7mLight piece", "\x1b[1m"}, {kEnterScreen, "47m", "\x1b[38;"}},
        {"dumb", 2, {"px: this terminal (dumb) cannot place the cursor; try --window or --headless\r\n"}, {"\x1b"}},
        {"no-such-terminal", 2,
         {"px: this terminal (no-such-terminal) cannot place the cursor; try --window or --headless\r\n"}, {"\x1b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.term);
        const PtyRun run = RunOnPty({kPx, "--terminal", "--keys", "wait:500 Esc wait:500 Esc",
                                     (dir_ / "c" / "LIGHT.ANS").string(), "/B:OFF"},
                                    Ending::ScriptEnds, c.term);
        EXPECT_EQ(run.status, c.status);
        for (const std::string& bytes : c.sent) EXPECT_NE(run.output.find(bytes), std::string::npos) << bytes;
        for (const std::string& bytes : c.notSent) EXPECT_EQ(run.output.find(bytes), std::string::npos) << bytes;
    }
    // Without --terminal a terminal that cannot place the cursor is refused
    // all the same, not run headless behind the user's back.
    const PtyRun automatic = RunOnPty({kPx, "--root", (dir_ / "c").string()}, Ending::ScriptEnds, "dumb");
    EXPECT_EQ(automatic.status, 2);
    EXPECT_EQ(automatic.output, "px: this terminal (dumb) cannot place the cursor; try --window or --headless\r\n");
}

TEST_F(FrontendPrograms, ReaderTitleKeepsItsTimeInTheTerminal) {
    const std::string trace = (dir_ / "trace.txt").string();
    const PtyRun run = RunOnPty({kReader, "--terminal", "--root", kReaderRoot, "--trace", trace,
                                 "--keys", "wait:4000 Esc"},
                                Ending::ScriptEnds);
    EXPECT_EQ(run.status, 255);
    const double title = TitleSeconds(ReadFile(trace));
    // 2.5 s; the bound above is loose for a loaded machine.
    EXPECT_GE(title, 2.5);
    EXPECT_LT(title, 3.5);
}

// Runs a program under xvfb-run; its standard error goes to a file. Tests
// that may run at the same time look for a free X server from different
// numbers, so that they do not race for the same one.
int RunInWindow(const std::string& commandLine, const fs::path& errors, int firstServer) {
    // The X and D-Bus libraries under SDL keep allocations to the end of the
    // process, which a leak check under the sanitizers would report.
    const std::string command = "ASAN_OPTIONS=detect_leaks=0 xvfb-run -a -n " + std::to_string(firstServer) +
                                " -s '-screen 0 1024x768x24' " + commandLine + " >/dev/null 2>'" +
                                errors.string() + "'";
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1000;
}

// Without a sound card (the audio is opened at the first tone, the beep
// after the viewing) nothing is said on standard error.
TEST_F(FrontendPrograms, WindowUnderXvfbEndsAsHeadless) {
    if (XvfbRunMissing()) {
        if (InCi()) FAIL() << "xvfb-run is missing: scripts/setup installs it";
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    std::ofstream(dir_ / "c" / "ART.KOB") << "Hello\r\n";
    const std::string headless = HeadlessExitScreen();
    const std::string dump = (dir_ / "window.txt").string();
    const int status = RunInWindow("'" + kPx + "' --window --root '" + (dir_ / "c").string() +
                                       "' --keys 'wait:500 Enter wait:2000 Esc wait:500 Esc' --final '" +
                                       dump + "'",
                                   dir_ / "stderr.txt", 120);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadFile(dump), headless);
    EXPECT_NE(headless.find_first_not_of(" \n"), std::string::npos);
    EXPECT_EQ(ReadFile(dir_ / "stderr.txt"), "");
}

// The title keeps its 2.5 s, and the fades after it count retraces: 70 a
// second in the window as headless, however long a picture takes on the
// virtual X server's software drawing.
TEST_F(FrontendPrograms, ReaderTitleAndFadesKeepTheirTimeInTheWindow) {
    if (XvfbRunMissing()) {
        if (InCi()) FAIL() << "xvfb-run is missing: scripts/setup installs it";
        GTEST_SKIP() << "xvfb-run is not installed";
    }
    const std::string headlessTrace = (dir_ / "headless.txt").string();
    const std::string headless = "'" + kReader + "' --headless --root '" + kReaderRoot + "' --trace '" +
                                 headlessTrace + "' --keys 'wait:6000 Esc' >/dev/null 2>&1";
    ASSERT_EQ(std::system(headless.c_str()) >> 8, 255);
    const double expected = FadeSeconds(ReadFile(headlessTrace));
    ASSERT_GT(expected, 1.0);

    const std::string trace = (dir_ / "trace.txt").string();
    const int status = RunInWindow("'" + kReader + "' --window --root '" + kReaderRoot + "' --trace '" + trace +
                                       "' --keys 'wait:6000 Esc'",
                                   dir_ / "stderr.txt", 160);
    EXPECT_EQ(status, 255);
    const std::string seen = ReadFile(trace);
    const double title = TitleSeconds(seen);
    EXPECT_GE(title, 2.5);
    EXPECT_LT(title, 3.5);
    EXPECT_NEAR(FadeSeconds(seen), expected, expected * 0.03);
}

}  // namespace
