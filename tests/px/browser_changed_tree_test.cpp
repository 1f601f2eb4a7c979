// The real PX on a pseudo-terminal, driven key by key, while the tree under
// it changes between the listing and the action: a link swapped to lead
// out of the drive, a file replaced by a FIFO or by a folder. The viewing
// and the copy act on what is there when they open it: no outside byte ever
// reaches the screen or the drive, no open waits, every run ends, and the
// whole host tree, outside the drive included, is what the test made of it.
// Also the art folder as a private scratch space is not: a read-only folder
// is viewed with scrollback on, and no scratch file lands in it.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/px/browser_run.h"
#include "tests/px/host_tree.h"
#include "tests/px/px_run.h"

namespace browser_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kInside = "INSIDE-PIECE";
constexpr const char* kOutside = "OUTSIDE-SECRET";

// PX in the terminal front-end on a pseudo-terminal of 80 x 25; what it
// writes is collected while the test waits.
class PtyPx {
public:
    explicit PtyPx(const std::vector<std::string>& args, const std::string& temporary = {}) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 25;
        std::vector<std::string> words = {pxtest::kPxBinary, "--terminal", "--clock", kClock};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        child_ = forkpty(&master_, nullptr, nullptr, &size);
        if (child_ == 0) {
            unsetenv("DISPLAY");
            unsetenv("WAYLAND_DISPLAY");
            setenv("TERM", "xterm-256color", 1);
            if (!temporary.empty()) setenv("TMPDIR", temporary.c_str(), 1);
            execv(argv[0], argv.data());
            _exit(127);
        }
    }
    ~PtyPx() {
        if (child_ > 0 && !ended_) {
            kill(child_, SIGKILL);
            waitpid(child_, nullptr, 0);
        }
        if (master_ >= 0) close(master_);
    }
    bool Started() const { return child_ > 0; }

    // Collects output until the text has come (true) or the time is up.
    bool WaitFor(const std::string& text, std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (output_.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= end || !Collect(50)) return false;
        }
        return true;
    }
    // Collects output for a while.
    void Settle(std::chrono::milliseconds span) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end) Collect(20);
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        Settle(150ms);
    }
    // The exit status once PX has ended by itself, or -1 when it has not
    // within the limit.
    int Ended(std::chrono::milliseconds limit = 20s) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            Collect(20);
            int status = 0;
            if (waitpid(child_, &status, WNOHANG) == child_) {
                ended_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
            }
        }
        return -1;
    }
    const std::string& Output() const { return output_; }
    void Kill(int signal) { kill(child_, signal); }

private:
    bool Collect(int wait_ms) {
        pollfd input{master_, POLLIN, 0};
        if (poll(&input, 1, wait_ms) <= 0) return true;
        char bytes[8192];
        const ssize_t count = read(master_, bytes, sizeof bytes);
        if (count <= 0) return false;
        output_.append(bytes, static_cast<size_t>(count));
        return true;
    }

    int master_ = -1;
    pid_t child_ = -1;
    bool ended_ = false;
    std::string output_;
};

// The key presses as the terminal sends them; a lone Escape is followed by
// a pause, so that it is not taken for the start of a sequence.
constexpr const char* kEnter = "\r";
constexpr const char* kEscape = "\x1b";
constexpr const char* kAltC = "\x1b" "c";

// A program run with a prefix (a command that drops root, or nothing).
int RunProgramAs(const std::vector<std::string>& prefix, const std::vector<std::string>& argv) {
    std::vector<std::string> words = prefix;
    words.insert(words.end(), argv.begin(), argv.end());
    return pxtest::RunProgram(words);
}

class ChangedTree : public BrowserRun {
protected:
    //   c/ (drive C:)                          outside/
    //     A/LNK.ANS -> ../B/REAL.ANS             REAL.ANS  "OUTSIDE-SECRET"
    //     B/REAL.ANS  "INSIDE-PIECE"
    void SetUp() override {
        BrowserRun::SetUp();
        File("B/REAL.ANS", std::string(kInside) + "\r\n");
        fs::create_directories(dir / "c/A");
        fs::create_directories(dir / "outside");
        std::ofstream(dir / "outside/REAL.ANS") << kOutside << "\r\n";
        fs::create_symlink("../B/REAL.ANS", dir / "c/A/LNK.ANS");
    }
    Tree Everything() {
        Tree tree;
        for (const char* top : {"c", "outside"})
            for (const auto& [name, entry] : TreeOf(dir / top)) tree[std::string(top) + "/" + name] = entry;
        return tree;
    }
};

struct Swap {
    std::string what;
    std::function<void(const fs::path& dir)> apply;
};

const std::vector<Swap> kSwaps = {
    {"the link's folder swapped for a link out of the drive",
     [](const fs::path& dir) {
         fs::remove_all(dir / "c/B");
         fs::create_directory_symlink("../outside", dir / "c/B");
     }},
    {"the target replaced by a FIFO",
     [](const fs::path& dir) {
         fs::remove(dir / "c/B/REAL.ANS");
         ASSERT_EQ(mkfifo((dir / "c/B/REAL.ANS").c_str(), 0644), 0);
     }},
    {"the target replaced by a folder",
     [](const fs::path& dir) {
         fs::remove(dir / "c/B/REAL.ANS");
         fs::create_directory(dir / "c/B/REAL.ANS");
     }},
};

// The list of C:\A is shown, then the tree changes; Enter views the file,
// Alt-C copies it to C:\, Escape ends PX.
TEST_F(ChangedTree, ViewingAndCopyActOnWhatIsThereWhenTheyOpen) {
    {
        // Unchanged, the viewing shows the piece: what the others do not see
        // is there to be seen.
        PtyPx px({(dir / "c").string(), "A\\*.*"});
        ASSERT_TRUE(px.Started());
        ASSERT_TRUE(px.WaitFor("LNK"));
        px.Settle(300ms);
        px.Type(kEnter);
        EXPECT_TRUE(px.WaitFor(kInside, 10s));
        px.Settle(1500ms);
        px.Type(kEscape);
        px.Settle(400ms);
        px.Type(kEscape);
        EXPECT_EQ(px.Ended(), 0);
    }
    const fs::path top = dir;
    int layout = 0;
    for (const Swap& swap : kSwaps) {
        SCOPED_TRACE(swap.what);
        dir = top / ("layout" + std::to_string(++layout));
        SetUp();
        PtyPx px({(dir / "c").string(), "A\\*.*"});
        ASSERT_TRUE(px.Started());
        ASSERT_TRUE(px.WaitFor("LNK"));
        px.Settle(300ms);
        swap.apply(dir);
        const Tree changed = Everything();
        px.Type(kEnter);
        px.Settle(1500ms);
        px.Type(kEscape);
        px.Settle(400ms);
        px.Type(kAltC);
        px.Type("c:\\");
        px.Type(kEnter);
        px.Settle(500ms);
        px.Type(kEscape);
        EXPECT_EQ(px.Ended(), 0);
        EXPECT_EQ(px.Output().find(kOutside), std::string::npos);
        EXPECT_EQ(px.Output().find(kInside), std::string::npos);
        // Nothing was made, nothing lost, and no scratch file anywhere.
        EXPECT_EQ(Everything(), changed);
    }
}

// A folder PX cannot write to is viewed with scrollback on, and the only
// writes of a run on a host path are the ones the user asks for. Run as
// nobody where the tests run as root, whom no mode keeps out.
TEST_F(ChangedTree, ReadOnlyFolderIsViewedWithScrollbackOn) {
    std::vector<std::string> prefix;
    if (geteuid() == 0) {
        if (std::system("command -v setpriv >/dev/null 2>&1") != 0) GTEST_SKIP() << "no setpriv to drop root";
        prefix = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
        // The way to the binary and to the test's folders must be open to nobody.
        if (RunProgramAs(prefix, {"/usr/bin/test", "-x", pxtest::kPxBinary}) != 0)
            GTEST_SKIP() << "the build tree is not reachable by nobody";
    }
    const fs::path art = dir / "art";
    fs::create_directories(art);
    std::string piece;
    for (int line = 1; line <= 60; ++line) piece += "line " + std::to_string(line) + " of the piece\r\n";
    std::ofstream(art / "piece.ans") << piece;
    const fs::path out = dir / "out";
    fs::create_directories(out);
    fs::permissions(out, fs::perms::all);
    fs::permissions(dir, fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(dir.parent_path(), fs::perms::others_exec, fs::perm_options::add);
    fs::permissions(art, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const Tree before = TreeOf(art);
    const std::string snap = (out / "view.bin").string();
    // The picture rises to its last line; Page Up pages back through the
    // scrollback to its first ones.
    const int status = RunProgramAs(prefix, {pxtest::kPxBinary, "--headless", "--clock", kClock, "--keys",
                                             "wait:8000 Home wait:500 snap:" + snap + " Esc Esc",
                                             (art / "piece.ans").string()});
    EXPECT_EQ(status, 0);
    const Screen view = Snap("out/view.bin");
    ASSERT_TRUE(view.Valid());
    EXPECT_EQ(view.Field(1, 1, 30), "line 1 of the piece");
    EXPECT_EQ(TreeOf(art), before);
}

// The scratch drive takes no copy or move, so that no destination typed
// there loses a file when the run ends: the source stays where it was.
TEST_F(ChangedTree, NoFileIsMovedOntoTheScratchDrive) {
    const Tree before = Everything();
    for (const std::string target : {"z:\\", "z:", "z:\\sub"}) {
        SCOPED_TRACE(target);
        const int status =
            pxtest::RunProgram({pxtest::kPxBinary, "--headless", "--clock", kClock, "--keys",
                                "Alt-M \"" + target + "\" Enter Alt-C \"" + target + "\" Enter Esc",
                                (dir / "c").string(), "B\\*.*"});
        EXPECT_EQ(status, 0);
        EXPECT_EQ(Everything(), before);
    }
}

// A viewing of a piece in one of the scene's other formats goes through a
// scratch copy; a run stopped in the middle of it (here: its script ends)
// leaves none behind, in the faithful current directory or anywhere.
TEST_F(ChangedTree, AStoppedViewingOfAnXBinLeavesNoScratchCopy) {
    const fs::path piece = PEMBRIX_SOURCE_DIR "/../shared/corpus/ansilove/bs-alove.xb";
    if (!fs::exists(piece)) GTEST_SKIP() << "no corpus";
    fs::copy_file(piece, dir / "c/ART.XB");
    const Tree before = Everything();
    EXPECT_EQ(Run("Enter wait:300", {"*.XB"}).exitCode, 124);
    EXPECT_EQ(Everything(), before);
}

// A pack is read where it lies: a signal while it is mounted, or a kill
// once its list is up and a piece is being viewed, leaves the temporary
// folder as it was.
TEST_F(ChangedTree, NoEndOfARunOnAPackLeavesAnythingBehind) {
    const fs::path pack = dir / "pack.zip";
    ASSERT_EQ(std::system(("cd '" + (dir / "c/B").string() + "' && python3 -c \"import zipfile; z = zipfile.ZipFile('" +
                           pack.string() + "', 'w', zipfile.ZIP_DEFLATED); [z.writestr('P%d.ANS' % i, 'piece %d\\\\r\\\\n' % i * 400) for i in range(300)]; z.close()\"")
                              .c_str()),
              0);
    const fs::path temporary = dir / "tmp";
    fs::create_directories(temporary);
    for (int signal : {SIGTERM, SIGKILL}) {
        SCOPED_TRACE(signal);
        PtyPx px({pack.string()}, temporary.string());
        ASSERT_TRUE(px.Started());
        if (signal == SIGKILL) {
            ASSERT_TRUE(px.WaitFor("P1"));
            px.Type(kEnter);
            px.Settle(200ms);
        }
        px.Kill(signal);
        EXPECT_NE(px.Ended(), -1);
        EXPECT_TRUE(fs::is_empty(temporary));
        EXPECT_FALSE(fs::exists(dir / "SCROLL.DAT"));
    }
}

}  // namespace
}  // namespace browser_test
