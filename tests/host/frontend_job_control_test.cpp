// PX in the terminal as a shell's job and under signals: Ctrl-Z and
// SIGTSTP give the terminal back (main screen, cursor, mouse off, cooked
// mode) and stop it; SIGCONT takes the terminal again and draws the screen
// whole at the size it has now, in the foreground, and stops it again in
// the background, in every order bash's job control gives; signals that
// come close together end it with the first one's status, no scratch file
// left and the terminal given back; a program that never looks is ended
// by the watchdog.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host/common/real_time.h"
#include "host/common/stop_signals.h"
#include "tests/host/interactive_shell.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPx = PEMBRIX_BINARY_DIR "/px/px";
constexpr const char* kEnterScreen = "\x1b[?1049h";
constexpr const char* kLeaveScreen = "\x1b[?1049l";

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (fs::temp_directory_path() / "job_control_XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Twenty-four rows "Row 00" ... "Row 23", each in a colour of its own.
void WriteRows(const fs::path& file) {
    std::ofstream out(file, std::ios::binary);
    for (int row = 0; row < 24; ++row) {
        char line[64];
        std::snprintf(line, sizeof line, "\x1b[0;%dmRow %02d\r\n", 31 + row % 7, row);
        out << line;
    }
}

// The shell's job, for its `fg` on SIGUSR1: the terminal to the job,
// then SIGCONT, as a shell continues a job.
pid_t gShellJob = 0;
void ForegroundJob(int) {
    tcsetpgrp(STDIN_FILENO, gShellJob);
    kill(-gShellJob, SIGCONT);
}

// A pseudo-terminal with a small shell on it: the shell is the session's
// leader and runs PX as a job in a process group of its own, in the
// foreground, as an interactive shell does; it says "<stopped>" when the
// job stops and "<ended N>" with its exit status (or 1000 + the signal)
// when it ends, and takes the terminal back meanwhile; Continue() is its
// `fg`.
class ShellOnPty {
public:
    ShellOnPty(const std::vector<std::string>& args, int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        int ready[2];
        int told[2];
        if (pipe(ready) != 0 || pipe(told) != 0) return;
        shell_ = forkpty(&master_, nullptr, nullptr, &size);
        if (shell_ == 0) RunShell(args, ready, told);
        close(ready[0]);
        close(ready[1]);
        close(told[1]);
        if (read(told[0], &job_, sizeof job_) != sizeof job_) job_ = -1;
        close(told[0]);
    }
    ~ShellOnPty() {
        if (job_ > 0) kill(job_, SIGKILL);
        if (shell_ > 0) {
            kill(shell_, SIGKILL);
            waitpid(shell_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }

    pid_t Job() const { return job_; }
    void Continue() const { kill(shell_, SIGUSR1); }
    int Master() const { return master_; }

    // Reads until text is in the output from `from` on, at most 10 s.
    bool ReadUntil(const std::string& text, std::size_t from = 0) {
        const auto end = Clock::now() + std::chrono::seconds(10);
        while (output.find(text, from) == std::string::npos) {
            if (Clock::now() > end) return false;
            pollfd input{master_, POLLIN, 0};
            if (poll(&input, 1, 50) <= 0) continue;
            char bytes[4096];
            const ssize_t count = read(master_, bytes, sizeof bytes);
            if (count <= 0) {
                if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
                return false;
            }
            output.append(bytes, static_cast<std::size_t>(count));
        }
        return true;
    }
    void Write(const std::string& bytes) { ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())); }
    termios Modes() const {
        termios modes{};
        tcgetattr(master_, &modes);
        return modes;
    }
    void Resize(int columns, int rows) {
        winsize size{};
        size.ws_col = static_cast<unsigned short>(columns);
        size.ws_row = static_cast<unsigned short>(rows);
        ioctl(master_, TIOCSWINSZ, &size);
    }
    // The job's exit status as the shell said it; -1 when it did not end.
    int Ended() {
        const std::size_t at = output.size();
        if (!ReadUntil("<ended ", at > 200 ? at - 200 : 0)) return -1;
        if (!ReadUntil(">", output.find("<ended "))) return -1;
        return std::atoi(output.c_str() + output.find("<ended ") + 7);
    }

    std::string output;

private:
    [[noreturn]] static void RunShell(const std::vector<std::string>& args, int ready[2], int told[2]) {
        close(told[0]);
        const pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            char go = 0;
            if (read(ready[0], &go, 1) != 1) _exit(126);
            std::vector<char*> argv;
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            unsetenv("COLORTERM");
            setenv("TERM", "xterm-256color", 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(ready[0]);
        setpgid(job, job);
        gShellJob = job;
        signal(SIGTTOU, SIG_IGN);
        struct sigaction fg {};
        fg.sa_handler = ForegroundJob;
        sigemptyset(&fg.sa_mask);
        sigaction(SIGUSR1, &fg, nullptr);
        tcsetpgrp(STDIN_FILENO, job);
        if (write(told[1], &job, sizeof job) != sizeof job) _exit(126);
        if (write(ready[1], "x", 1) != 1) _exit(126);
        while (true) {
            int status = 0;
            if (waitpid(job, &status, WUNTRACED | WCONTINUED) < 0) {
                if (errno == EINTR) continue;
                _exit(1);
            }
            if (WIFSTOPPED(status)) {
                tcsetpgrp(STDIN_FILENO, getpgrp());
                const char said[] = "<stopped>";
                if (write(STDOUT_FILENO, said, sizeof said - 1) < 0) _exit(1);
            } else if (WIFCONTINUED(status)) {
            } else {
                const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
                const std::string said = "<ended " + std::to_string(code) + ">";
                if (write(STDOUT_FILENO, said.data(), said.size()) < 0) _exit(1);
                _exit(0);
            }
        }
    }

    int master_ = -1;
    pid_t shell_ = -1;
    pid_t job_ = -1;
};

bool Cooked(const termios& modes) { return (modes.c_lflag & (ICANON | ECHO | ISIG)) == (ICANON | ECHO | ISIG); }
bool Raw(const termios& modes) { return (modes.c_lflag & (ICANON | ECHO | ISIG)) == 0; }

// Ctrl-Z typed, and SIGTSTP from outside, while PX shows a picture.
TEST(FrontendJobControl, SuspendGivesTheTerminalBackAndContinueDrawsItWhole) {
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "Ctrl-Z" : "SIGTSTP");
        TempFolder folder;
        const fs::path art = folder.Path() / "ROWS.ANS";
        WriteRows(art);
        ShellOnPty shell({kPx, "--terminal", art.string(), "/B:OFF"}, 80, 25);
        ASSERT_GT(shell.Job(), 0);
        ASSERT_TRUE(shell.ReadUntil("Row 23")) << shell.output;
        EXPECT_TRUE(Raw(shell.Modes()));

        const std::size_t before = shell.output.size();
        if (typed) shell.Write("\x1a");
        else kill(shell.Job(), SIGTSTP);
        ASSERT_TRUE(shell.ReadUntil("<stopped>", before));
        const std::string left = shell.output.substr(before);
        // Mouse reports off, the cursor shown, the main screen, in that order.
        const std::size_t mouseOff = left.find("\x1b[?1000l");
        const std::size_t cursorOn = left.find("\x1b[?25h");
        const std::size_t mainScreen = left.find(kLeaveScreen);
        ASSERT_NE(mouseOff, std::string::npos);
        ASSERT_NE(cursorOn, std::string::npos);
        ASSERT_NE(mainScreen, std::string::npos);
        EXPECT_LT(mouseOff, mainScreen);
        EXPECT_LT(cursorOn, mainScreen);
        EXPECT_TRUE(Cooked(shell.Modes()));

        // A smaller terminal while stopped: only its rows are drawn.
        shell.Resize(40, 10);
        const std::size_t resumed = shell.output.size();
        shell.Continue();
        ASSERT_TRUE(shell.ReadUntil(kEnterScreen, resumed));
        ASSERT_TRUE(shell.ReadUntil("Row 09", resumed));
        const std::string drawn = shell.output.substr(resumed);
        EXPECT_NE(drawn.find("\x1b[?1000h"), std::string::npos);
        EXPECT_NE(drawn.find("Row 00"), std::string::npos);
        EXPECT_EQ(drawn.find("Row 10"), std::string::npos);
        EXPECT_TRUE(Raw(shell.Modes()));

        // Still alive and reading keys: Escape leaves the picture.
        const std::size_t reading = shell.output.size();
        shell.Write("\x1b");
        kill(shell.Job(), SIGTERM);
        EXPECT_EQ(shell.Ended(), 143);
        EXPECT_NE(shell.output.find(kLeaveScreen, reading), std::string::npos);
        EXPECT_TRUE(Cooked(shell.Modes()));
    }
}

// `stty -a`'s words, each after a blank.
std::string SttyWords(std::string said) {
    for (char& c : said) {
        if (c == '\r' || c == '\n' || c == ';') c = ' ';
    }
    return " " + said + " ";
}
// The terminal's modes as `stty -a` reads them back from its device.
std::string SttyOf(const std::string& device) {
    std::string modes;
    if (FILE* stty = popen(("stty -a -F '" + device + "' 2>&1").c_str(), "r")) {
        char chunk[512];
        while (std::fgets(chunk, sizeof chunk, stty) != nullptr) modes += chunk;
        pclose(stty);
    }
    return SttyWords(modes);
}
bool SttyRaw(const std::string& modes) {
    return modes.find(" -icanon ") != std::string::npos && modes.find(" -echo ") != std::string::npos &&
           modes.find(" -isig ") != std::string::npos;
}
bool SttyCooked(const std::string& modes) {
    return modes.find(" icanon ") != std::string::npos && modes.find(" echo ") != std::string::npos &&
           modes.find(" isig ") != std::string::npos;
}

// PX as a job of an interactive bash on a pseudo-terminal, in each order of
// bash's job control: Ctrl-Z then fg; Ctrl-Z, bg, fg; started with &, then
// fg; Ctrl-Z, a SIGCONT from outside, fg. In the background PX stops again
// (bash's jobs says so) and draws nothing; in the foreground it has the
// terminal raw again, draws its screen and takes the keys: Escape leaves
// the picture, and in the browser ends PX with status 0.
TEST(FrontendJobControl, EveryOrderOfTheShellsJobControlGivesTheTerminalBackToPx) {
    enum class Order { SuspendForeground, SuspendBackgroundForeground, StartedInBackground, ContinuedFromOutside };
    struct Case {
        const char* name;
        Order order;
    };
    const Case cases[] = {
        {"Ctrl-Z, fg", Order::SuspendForeground},
        {"Ctrl-Z, bg, fg", Order::SuspendBackgroundForeground},
        {"&, fg", Order::StartedInBackground},
        {"Ctrl-Z, kill -CONT, fg", Order::ContinuedFromOutside},
    };
    TempFolder folder;
    {
        std::ofstream out(folder.Path() / "TWO.ANS", std::ios::binary);
        out << "\x1b[0;31mFirst row\r\n\x1b[0;32mSecond row\r\n";
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shell_test::InteractiveShell bash({"/bin/bash", "--norc", "--noprofile", "-i"},
                                          {{"TERM", "xterm-256color"}, {"HOME", folder.Path().string()}});
        ASSERT_TRUE(bash.Started());
        ASSERT_TRUE(bash.Type("PS1='<ready>'; cd '" + folder.Path().string() + "'; echo set''up\n"));
        ASSERT_TRUE(bash.ReadUntil("setup\r\n"));
        ASSERT_TRUE(bash.ReadUntil("<ready>", bash.output.find("setup\r\n")));
        const std::string px = "'" + kPx + "' --terminal TWO.ANS /B:OFF";
        // The job's process id, as bash's jobs -p gives it.
        auto jobPid = [&]() -> pid_t {
            const std::size_t from = bash.output.size();
            bash.Type("jobs -p; echo job''s\n");
            if (!bash.ReadUntil("jobs\r\n", from)) return -1;
            // The first number alone on its line after the command's echo.
            const std::string said = bash.output.substr(from);
            std::smatch number;
            const std::string after = said.substr(std::min(said.size(), said.find("\r\n")));
            if (!std::regex_search(after, number, std::regex("([0-9]+)\r\n"))) return -1;
            return std::stoi(number[1].str());
        };
        // `stty -a` typed into the shell: the modes its commands get.
        auto typedStty = [&]() {
            const std::size_t from = bash.output.size();
            bash.Type("stty -a; echo st''ty\n");
            bash.ReadUntil("stty\r\n", from);
            return SttyWords(bash.output.substr(from));
        };
        // bash's own word on its job, a moment after it changed.
        auto jobs = [&]() {
            const std::size_t from = bash.output.size();
            bash.Type("sleep 0.5; jobs; echo job''s\n");
            bash.ReadUntil("jobs\r\n", from);
            return bash.output.substr(from);
        };
        auto suspend = [&]() {
            const std::size_t from = bash.output.size();
            bash.Type("\x1a");
            EXPECT_TRUE(bash.ReadUntil("Stopped", from));
            EXPECT_TRUE(bash.ReadUntil("<ready>", from));
            const std::string modes = typedStty();
            EXPECT_TRUE(SttyCooked(modes)) << modes;
        };

        if (c.order == Order::StartedInBackground) {
            bash.Type(px + " &\n");
            const std::string said = jobs();
            EXPECT_NE(said.find("Stopped"), std::string::npos) << said;
        } else {
            bash.Type(px + "\n");
            ASSERT_TRUE(bash.ReadUntil("Second row"));
            EXPECT_TRUE(SttyRaw(SttyOf(bash.Slave()))) << SttyOf(bash.Slave());
            suspend();
        }
        const std::size_t background = bash.output.size();
        if (c.order == Order::SuspendBackgroundForeground) {
            bash.Type("bg\n");
            const std::string said = jobs();
            EXPECT_NE(said.find("Stopped"), std::string::npos) << said;
        }
        if (c.order == Order::ContinuedFromOutside) {
            const pid_t job = jobPid();
            ASSERT_GT(job, 0);
            kill(job, SIGCONT);
            const std::string said = jobs();
            EXPECT_NE(said.find("Stopped"), std::string::npos) << said;
        }
        // Nothing of PX's screen while the terminal is the shell's.
        EXPECT_EQ(bash.output.find(kEnterScreen, background), std::string::npos);

        const std::size_t foreground = bash.output.size();
        bash.Type("fg\n");
        ASSERT_TRUE(bash.ReadUntil(kEnterScreen, foreground));
        ASSERT_TRUE(bash.ReadUntil("Second row", foreground));
        EXPECT_TRUE(SttyRaw(SttyOf(bash.Slave()))) << SttyOf(bash.Slave());
        // The keys reach PX, not the terminal's echo: Escape leaves the
        // picture, and in the browser ends the program.
        const std::size_t picture = bash.output.size();
        bash.Type("\x1b");
        bash.Drain(700);
        EXPECT_GT(bash.output.size(), picture + 1000) << "no browser drawn";
        const std::size_t browser = bash.output.size();
        bash.Type("\x1b");
        ASSERT_TRUE(bash.ReadUntil(kLeaveScreen, browser));
        ASSERT_TRUE(bash.ReadUntil("<ready>", browser));
        EXPECT_EQ(bash.output.find("^["), std::string::npos);
        const std::size_t ended = bash.output.size();
        bash.Type("echo status=$?\n");
        ASSERT_TRUE(bash.ReadUntil("status=0\r\n", ended)) << bash.output.substr(ended);
        // bash keeps the modes a job that ended left: cooked again.
        const std::string modes = typedStty();
        EXPECT_TRUE(SttyCooked(modes)) << modes;
    }
}

// SIGTERM and, a moment later, the hang-up of a closed terminal window:
// the clean way out every time (the status of the signal PX took first,
// the scratch file gone, the terminal given back), never a kill. Signals
// that are both pending when PX next runs come in the kernel's order, the
// lowest number first: then the hang-up is the first.
TEST(FrontendJobControl, ATerminateFollowedByAHangUpEndsCleanlyEveryTime) {
    TempFolder folder;
    const fs::path art = folder.Path() / "LONG.ANS";
    {
        std::ofstream out(art, std::ios::binary);
        for (int line = 0; line < 300; ++line) out << "\x1b[1;3" << line % 8 << "mLine " << line << "\r\n";
    }
    const int pauses_us[] = {0, 200, 1000, 3000};
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE(run);
        // With --root the scratch file lies in the folder, as the DOS program
        // keeps it, where the test can see it come and go; /V views the piece.
        ShellOnPty shell({kPx, "--terminal", "--root", folder.Path().string(), "/B:ON", "/V", "LONG.ANS"}, 80, 25);
        ASSERT_GT(shell.Job(), 0);
        ASSERT_TRUE(shell.ReadUntil("Line "));
        ASSERT_TRUE(fs::exists(folder.Path() / "SCROLL.DAT"));
        const std::size_t before = shell.output.size();
        kill(shell.Job(), SIGTERM);
        std::this_thread::sleep_for(std::chrono::microseconds(pauses_us[run % 4]));
        kill(shell.Job(), SIGHUP);
        const int status = shell.Ended();
        // Which of the two PX takes first depends on whether both are pending
        // when it next runs (then the kernel gives the hang-up first), which a
        // loaded machine decides for any pause: either status, never a kill.
        EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + SIGHUP) << status;
        EXPECT_FALSE(fs::exists(folder.Path() / "SCROLL.DAT"));
        EXPECT_NE(shell.output.find(kLeaveScreen, before), std::string::npos);
        EXPECT_TRUE(Cooked(shell.Modes()));
    }
}

// What the terminal host gives the stop signals as its urgent clean-up;
// here a mark on a pipe.
int gMarkPipe = -1;
void Mark() {
    if (write(gMarkPipe, "!", 1) < 0) _exit(99);
}

// A child that takes the stop signals as a front-end does and then does
// what `act` says; its exit status, or 1000 + the signal that killed it,
// and whether the clean-up ran.
struct ChildEnd {
    int status = -1;
    bool cleanedUp = false;
    double seconds = 0;
};
template <typename Act>
ChildEnd RunChild(Act act) {
    int marks[2];
    if (pipe(marks) != 0) return {};
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        close(marks[0]);
        gMarkPipe = marks[1];
        host::InstallStopSignals(Mark, true);
        _exit(act());
    }
    close(marks[1]);
    int status = 0;
    waitpid(child, &status, 0);
    ChildEnd end;
    end.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    end.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    char mark = 0;
    end.cleanedUp = read(marks[0], &mark, 1) == 1;
    close(marks[0]);
    return end;
}

TEST(FrontendJobControl, SignalsAfterTheFirstChangeNothingAndAStuckProgramIsEndedByTheWatchdog) {
    // Three signals at once, then the look: the first one's status, once;
    // a hang-up after the front-end is gone does not kill the process.
    const ChildEnd looked = RunChild([] {
        raise(SIGTERM);
        raise(SIGHUP);
        raise(SIGINT);
        int status = 0;
        try {
            host::ThrowOnStopSignal();
        } catch (const host::HostClosed& closed) {
            status = closed.status;
        }
        try {
            host::ThrowOnStopSignal();
        } catch (const host::HostClosed&) {
            return 98;
        }
        host::RestoreStopSignals();
        raise(SIGHUP);
        return host::StopSignalStatus() == status ? status : 97;
    });
    EXPECT_EQ(looked.status, 143);
    EXPECT_FALSE(looked.cleanedUp);

    // A wait that never returns (the program never looks): the clean-up
    // runs and the process ends with the signal's status after about 2 s.
    const ChildEnd stuck = RunChild([] {
        raise(SIGQUIT);
        raise(SIGTERM);
        while (true) pause();
        return 0;
    });
    EXPECT_EQ(stuck.status, 128 + SIGQUIT);
    EXPECT_TRUE(stuck.cleanedUp);
    EXPECT_GE(stuck.seconds, 1.5);
    EXPECT_LT(stuck.seconds, 10.0);
}

}  // namespace
