// A copy has no name until it is whole, in both forms of its pending file:
// unnamed (O_TMPFILE) and, for file systems without unnamed files, under a
// hidden name of its own. While it runs the target folder shows nothing
// under the target's name; a copy stopped in the middle (the front-end
// throws at its look between pieces) leaves nothing, and neither does a
// process that ends at once after the urgent clean-up.
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <set>

#include "platform/drive.h"
#include "platform/drive_internal.h"
#include "tests/platform/dos_fixture.h"

namespace {

using dos_test::DosMachine;
namespace fs = std::filesystem;

struct Stopped {};

// A front-end whose look between the pieces of a copy runs a test's check.
class Looker : public pc::Host {
public:
    void Idle() override {}
    void Poll() override {}
    void Busy() override {
        ++looks;
        if (onLook) onLook();
    }
    int looks = 0;
    std::function<void()> onLook;
};

// Every entry of a host folder, hidden ones included.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

class PendingCopy : public DosMachine, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DosMachine::SetUp();
        pc::drive_internal::forceNamedPending = GetParam();
        HostFile("SRC/BIG.BIN", std::string(3 << 20, 'b'));
        HostDirectory("OUT");
        pc::AttachHost(&looker);
    }
    void TearDown() override {
        pc::drive_internal::forceNamedPending = false;
        DosMachine::TearDown();
    }
    Looker looker;
};

INSTANTIATE_TEST_SUITE_P(Form, PendingCopy, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "HiddenName" : "Unnamed"; });

TEST_P(PendingCopy, NothingBearsTheTargetsNameBeforeTheCopyIsWhole) {
    std::vector<std::set<std::string>> seen;
    std::vector<std::vector<std::string>> listed;
    looker.onLook = [&] {
        seen.push_back(Entries(root / "OUT"));
        listed.push_back(Find("C:\\OUT\\*.*", 0x20));
    };
    EXPECT_EQ(pc::DosCopyFile("C:\\SRC\\BIG.BIN", "C:\\OUT\\BIG.BIN"), 0);
    ASSERT_FALSE(seen.empty());
    for (const std::set<std::string>& entries : seen) {
        EXPECT_FALSE(entries.contains("BIG.BIN"));
        if (GetParam()) {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_TRUE(entries.begin()->starts_with(".pembrix-copy-")) << *entries.begin();
        } else {
            EXPECT_TRUE(entries.empty());
        }
    }
    EXPECT_EQ(Entries(root / "OUT"), std::set<std::string>{"BIG.BIN"});
    EXPECT_EQ(HostContent("OUT/BIG.BIN"), HostContent("SRC/BIG.BIN"));
    // A program's search finds nothing there until the copy is whole.
    for (const std::vector<std::string>& names : listed) EXPECT_TRUE(names.empty());
    EXPECT_EQ(Find("C:\\OUT\\*.*", 0x20), std::vector<std::string>{"BIG.BIN"});
}

// A move copies what it cannot rename: here a link, whose file's bytes go
// to the target while the link alone is removed.
TEST_P(PendingCopy, ACopyStoppedInTheMiddleLeavesNothing) {
    fs::create_symlink("BIG.BIN", root / "SRC/LINK.BIN");
    config.storageMoves = true;
    PowerOn();
    pc::AttachHost(&looker);
    looker.onLook = [] { throw Stopped{}; };
    EXPECT_THROW(pc::DosCopyFile("C:\\SRC\\BIG.BIN", "C:\\OUT\\BIG.BIN"), Stopped);
    EXPECT_THROW(pc::DosMoveFile("C:\\SRC\\LINK.BIN", "C:\\OUT\\LINK.BIN"), Stopped);
    EXPECT_TRUE(Entries(root / "OUT").empty());
    EXPECT_EQ(Entries(root / "SRC"), (std::set<std::string>{"BIG.BIN", "LINK.BIN"}));
    EXPECT_EQ(HostContent("SRC/BIG.BIN").size(), 3u << 20);
    looker.onLook = nullptr;
    EXPECT_EQ(pc::DosMoveFile("C:\\SRC\\LINK.BIN", "C:\\OUT\\LINK.BIN"), 0);
    EXPECT_EQ(Entries(root / "SRC"), std::set<std::string>{"BIG.BIN"});
    EXPECT_FALSE(fs::is_symlink(root / "OUT/LINK.BIN"));
    EXPECT_EQ(HostContent("OUT/LINK.BIN"), HostContent("SRC/BIG.BIN"));
}

// A move that copies deletes its source only while that is the file it
// copied, as it was: one written to, or put in its place (as an editor
// saves), in the middle of the copy stays, and the move says why.
TEST_P(PendingCopy, AMoveKeepsASourceThatChangedDuringItsCopy) {
    config.storageMoves = true;
    const std::vector<std::pair<const char*, std::function<void()>>> changes = {
        {"appended", [&] { std::ofstream(root / "SRC/BIG.BIN", std::ios::app) << "tail"; }},
        {"replaced", [&] {
             std::ofstream(root / "SRC/NEW.BIN") << "newer";
             fs::rename(root / "SRC/NEW.BIN", root / "SRC/BIG.BIN");
         }},
    };
    for (const auto& [what, change] : changes) {
        SCOPED_TRACE(what);
        HostFile("SRC/BIG.BIN", std::string(3 << 20, 'b'));
        fs::remove_all(root / "OUT");
        HostDirectory("OUT");
        fs::remove(root / "SRC/LINK.BIN");
        fs::create_symlink("BIG.BIN", root / "SRC/LINK.BIN");  // a link is copied, not renamed
        PowerOn();
        pc::AttachHost(&looker);
        bool changed = false;
        looker.onLook = [&] {
            if (!changed) change();
            changed = true;
        };
        EXPECT_NE(pc::DosMoveFile("C:\\SRC\\LINK.BIN", "C:\\OUT\\LINK.BIN"), 0);
        EXPECT_NE(pc::DosFailureReason().find("changed while"), std::string::npos) << pc::DosFailureReason();
        EXPECT_TRUE(fs::is_symlink(root / "SRC/LINK.BIN"));
        const std::string now = HostContent("SRC/BIG.BIN");
        EXPECT_TRUE(now == "newer" || now == std::string(3 << 20, 'b') + "tail") << now.size();
    }
}

// The watchdog's way out: the urgent clean-up, then _exit, no destructor.
TEST_P(PendingCopy, AProcessEndedAtOnceLeavesNothing) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        looker.onLook = [] {
            pc::RemoveUnfinishedFiles();
            _exit(0);
        };
        pc::DosCopyFile("C:\\SRC\\BIG.BIN", "C:\\OUT\\BIG.BIN");
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy looked between its pieces";
    EXPECT_TRUE(Entries(root / "OUT").empty());
}

}  // namespace
