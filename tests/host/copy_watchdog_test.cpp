// A copy that hangs after a stop signal (a write to a stuck network mount)
// is ended by the clean-up watchdog, which runs no destructor: neither form
// of the copy's pending file may outlive the process, and nothing bears the
// target's name.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/common/stop_signals.h"
#include "platform/dos.h"
#include "platform/drive_internal.h"
#include "platform/machine.h"

namespace {

namespace fs = std::filesystem;

// The copy's first look between its pieces: a stop signal comes, and the
// copy then hangs where it never looks again.
class HangingCopy : public pc::Host {
public:
    void Idle() override {}
    void Poll() override {}
    void Busy() override {
        raise(SIGTERM);
        while (true) pause();
    }
};

// Both forms at once, as each takes the watchdog's 2 s.
TEST(CopyWatchdog, AHangingCopyEndedByTheWatchdogLeavesNoFile) {
    struct Run {
        bool hiddenName;
        fs::path root;
        pid_t child = -1;
    };
    Run runs[] = {{false, {}}, {true, {}}};
    for (Run& run : runs) {
        std::string pattern = (fs::temp_directory_path() / "copy_watchdog_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        run.root = pattern;
        fs::create_directories(run.root / "OUT");
        std::ofstream(run.root / "BIG.BIN", std::ios::binary) << std::string(3 << 20, 'b');
        run.child = fork();
        ASSERT_GE(run.child, 0);
        if (run.child == 0) {
            pc::drive_internal::forceNamedPending = run.hiddenName;
            pc::drive_internal::forcePiecewiseCopy = true;
            pc::MachineConfig config;
            config.rootDirectory = run.root.string();
            pc::ResetMachine(config);
            HangingCopy host;
            pc::AttachHost(&host);
            host::InstallStopSignals(nullptr, true);
            pc::DosCopyFile("C:\\BIG.BIN", "C:\\OUT\\BIG.BIN");
            _exit(1);
        }
    }
    for (const Run& run : runs) {
        SCOPED_TRACE(run.hiddenName ? "hidden name" : "unnamed");
        int status = 0;
        ASSERT_EQ(waitpid(run.child, &status, 0), run.child);
        EXPECT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
        EXPECT_TRUE(fs::is_empty(run.root / "OUT"));
        EXPECT_EQ(fs::file_size(run.root / "BIG.BIN"), 3u << 20);
        fs::remove_all(run.root);
    }
}

}  // namespace
