// A copy has no name until it is whole, in both forms of its pending file:
// unnamed (O_TMPFILE) and, for file systems without unnamed files, under a
// hidden name of its own. While it runs the target folder shows nothing
// under the target's name; a copy stopped in the middle (the front-end
// throws at its look between pieces) leaves nothing, and neither does a
// process that ends at once after the urgent clean-up.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

bool SameTime(const struct timespec& a, const struct timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Writes content over the file's start in place and puts its times back,
// as rsync --inplace -t does: the same size and modification time, only
// the change time tells. A change within one tick of the clock may keep
// the change time, so the times are put back again until it shows.
void RewriteInPlace(const fs::path& path, const std::string& content) {
    struct stat before {};
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    std::fstream(path, std::ios::in | std::ios::out | std::ios::binary) << content;
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    struct stat after {};
    for (;;) {
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_EQ(stat(path.c_str(), &after), 0);
        if (!SameTime(after.st_ctim, before.st_ctim)) break;
        usleep(1000);
    }
    ASSERT_EQ(after.st_size, before.st_size);
    ASSERT_TRUE(SameTime(after.st_mtim, before.st_mtim));
}

class PendingCopy : public DosMachine, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DosMachine::SetUp();
        pc::drive_internal::forceNamedPending = GetParam();
        pc::drive_internal::forcePiecewiseCopy = true;
        HostFile("SRC/BIG.BIN", std::string(3 << 20, 'b'));
        HostDirectory("OUT");
        pc::AttachHost(&looker);
    }
    void TearDown() override {
        pc::drive_internal::forceNamedPending = false;
        pc::drive_internal::forcePiecewiseCopy = false;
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
// copied, as it was: one written to, put in its place (as an editor saves),
// or rewritten in place with its time put back, in the middle of the copy
// stays, and the move says why.
TEST_P(PendingCopy, AMoveKeepsASourceThatChangedDuringItsCopy) {
    config.storageMoves = true;
    const fs::path source = root / "SRC/BIG.BIN";
    const std::string rewritten(3 << 20, 'c');
    struct Change {
        const char* what;
        std::function<void()> make;
        std::string leaves;
    };
    const Change changes[] = {
        {"appended", [&] { std::ofstream(source, std::ios::app) << "tail"; }, std::string(3 << 20, 'b') + "tail"},
        {"replaced",
         [&] {
             std::ofstream(root / "SRC/NEW.BIN") << "newer";
             fs::rename(root / "SRC/NEW.BIN", source);
         },
         "newer"},
        {"rewritten in place, its time put back", [&] { RewriteInPlace(source, rewritten); }, rewritten},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        HostFile("SRC/BIG.BIN", std::string(3 << 20, 'b'));
        fs::remove_all(root / "OUT");
        HostDirectory("OUT");
        fs::remove(root / "SRC/LINK.BIN");
        fs::create_symlink("BIG.BIN", root / "SRC/LINK.BIN");  // a link is copied, not renamed
        PowerOn();
        pc::AttachHost(&looker);
        bool changed = false;
        looker.onLook = [&] {
            if (!changed) change.make();
            changed = true;
        };
        EXPECT_NE(pc::DosMoveFile("C:\\SRC\\LINK.BIN", "C:\\OUT\\LINK.BIN"), 0);
        EXPECT_NE(pc::DosFailureReason().find("changed while"), std::string::npos) << pc::DosFailureReason();
        EXPECT_TRUE(fs::is_symlink(root / "SRC/LINK.BIN"));
        EXPECT_TRUE(HostContent("SRC/BIG.BIN") == change.leaves) << HostContent("SRC/BIG.BIN").size();
    }
}

// The last look before a move's source goes: the file its name leads to
// must still be as it was when it was opened for the copy.
using MoveSource = DosMachine;

TEST_F(MoveSource, GoesOnlyAsItWasOpened) {
    HostFile("SRC/BIG.BIN", "bbbb");
    std::shared_ptr<pc::DriveBackend> drive = pc::HostFolderDrive(root.string(), false);
    uint16_t code = 0;
    std::unique_ptr<pc::DriveFile> file = drive->Open({"SRC"}, "BIG.BIN", false, code);
    ASSERT_TRUE(file);
    RewriteInPlace(root / "SRC/BIG.BIN", "cccc");
    EXPECT_EQ(drive->Remove({"SRC"}, "BIG.BIN", file.get()), pc::kDriveSourceChanged);
    EXPECT_TRUE(fs::exists(root / "SRC/BIG.BIN"));
    file = drive->Open({"SRC"}, "BIG.BIN", false, code);
    ASSERT_TRUE(file);
    EXPECT_EQ(drive->Remove({"SRC"}, "BIG.BIN", file.get()), 0);
    EXPECT_FALSE(fs::exists(root / "SRC/BIG.BIN"));
}

// A move's copy bears its source's time, taken from the file it copied,
// even where the source's name is gone by the time the copy is whole.
TEST_P(PendingCopy, AMovesCopyKeepsItsSourcesTime) {
    config.storageMoves = true;
    const struct timespec when = {981173106, 123456789};  // 2001-02-03
    const struct timespec times[2] = {when, when};
    ASSERT_EQ(utimensat(AT_FDCWD, (root / "SRC/BIG.BIN").c_str(), times, 0), 0);
    fs::create_symlink("BIG.BIN", root / "SRC/LINK.BIN");  // a link is copied, not renamed
    PowerOn();
    pc::AttachHost(&looker);
    bool renamed = false;
    looker.onLook = [&] {
        if (!renamed) fs::rename(root / "SRC/LINK.BIN", root / "SRC/AWAY.BIN");
        renamed = true;
    };
    EXPECT_NE(pc::DosMoveFile("C:\\SRC\\LINK.BIN", "C:\\OUT\\LINK.BIN"), 0);
    EXPECT_NE(pc::DosFailureReason().find("copied, but the source stays"), std::string::npos) << pc::DosFailureReason();
    struct stat copy {};
    ASSERT_EQ(stat((root / "OUT/LINK.BIN").c_str(), &copy), 0);
    EXPECT_EQ(copy.st_mtim.tv_sec, when.tv_sec);
    EXPECT_EQ(copy.st_mtim.tv_nsec, when.tv_nsec);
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
