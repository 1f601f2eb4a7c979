// The drive's storage checks every open where it happens: an entry listed
// inside the drive and changed afterwards (a link swapped to lead out, a
// file replaced by a FIFO, a device or a folder) is not opened, and no open
// waits. Each case runs with the kernel's beneath-resolution and with the
// walk that stands in for it where the kernel has none.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/drive_internal.h"
#include "tests/platform/dos_fixture.h"

namespace {

using dos_test::DosMachine;
namespace fs = std::filesystem;

struct Change {
    std::string what;
    std::function<void(const fs::path& root)> apply;
};

//   root/c/A/LNK.ANS -> ../B/REAL.ANS      root/outside/REAL.ANS  "outside"
//   root/c/B/REAL.ANS "inside"
const std::vector<Change> kChanges = {
    {"the folder on the link's way swapped for a link that leads out",
     [](const fs::path& root) {
         fs::remove_all(root / "c/B");
         fs::create_directory_symlink("../outside", root / "c/B");
     }},
    {"the same with an absolute link",
     [](const fs::path& root) {
         fs::remove_all(root / "c/B");
         fs::create_directory_symlink(root / "outside", root / "c/B");
     }},
    {"the link itself made absolute and outside",
     [](const fs::path& root) {
         fs::remove(root / "c/A/LNK.ANS");
         fs::create_symlink(root / "outside/REAL.ANS", root / "c/A/LNK.ANS");
     }},
    {"the file replaced by a FIFO",
     [](const fs::path& root) {
         fs::remove(root / "c/B/REAL.ANS");
         ASSERT_EQ(mkfifo((root / "c/B/REAL.ANS").c_str(), 0644), 0);
     }},
    {"the file replaced by a link to a terminal device",
     [](const fs::path& root) {
         fs::remove(root / "c/B/REAL.ANS");
         fs::create_symlink("/dev/tty", root / "c/B/REAL.ANS");
     }},
    {"the file replaced by a folder",
     [](const fs::path& root) {
         fs::remove(root / "c/B/REAL.ANS");
         fs::create_directory(root / "c/B/REAL.ANS");
     }},
};

class ChangedTree : public DosMachine, public testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        DosMachine::SetUp();
        pc::drive_internal::forceBeneathWalk = GetParam();
        HostFile("c/B/REAL.ANS", "inside");
        HostDirectory("c/A");
        HostFile("outside/REAL.ANS", "outside");
        fs::create_symlink("../B/REAL.ANS", root / "c/A/LNK.ANS");
        config.rootDirectory = (root / "c").string();
        PowerOn();
    }
    void TearDown() override {
        pc::drive_internal::forceBeneathWalk = false;
        DosMachine::TearDown();
    }
};

TEST_P(ChangedTree, AnEntryChangedAfterItsListingIsNotOpened) {
    ASSERT_EQ(Find("C:\\A\\*.*", 0x20), std::vector<std::string>{"LNK.ANS"});
    ASSERT_EQ(ReadAll("C:\\A\\LNK.ANS"), "inside");
    const fs::path layout = root;
    for (const Change& change : kChanges) {
        SCOPED_TRACE(change.what);
        ASSERT_EQ(Find("C:\\A\\*.*", 0x20), std::vector<std::string>{"LNK.ANS"});
        change.apply(root);
        // Opened by the name the listing gave, for reading and for writing.
        const std::string read = ReadAll("C:\\A\\LNK.ANS");
        EXPECT_NE(read, "outside");
        EXPECT_EQ(read.rfind("<error", 0), 0u) << read;
        EXPECT_FALSE(pc::DosOpen("C:\\A\\LNK.ANS", 2).ok());
        EXPECT_EQ(HostContent("outside/REAL.ANS"), "outside");
        // Lay the tree out again for the next change.
        fs::remove_all(root / "c");
        HostFile("c/B/REAL.ANS", "inside");
        HostDirectory("c/A");
        fs::create_symlink("../B/REAL.ANS", root / "c/A/LNK.ANS");
        PowerOn();
    }
}

INSTANTIATE_TEST_SUITE_P(Resolution, ChangedTree, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Walk" : "Kernel";
                         });

// A link that stays inside, relative or absolute, is followed by either way.
TEST_P(ChangedTree, LinksThatStayInsideAreFollowed) {
    fs::create_symlink(root / "c/B/REAL.ANS", root / "c/A/ABS.ANS");
    fs::create_directory_symlink("../B", root / "c/A/TOB");
    EXPECT_EQ(ReadAll("C:\\A\\ABS.ANS"), "inside");
    EXPECT_EQ(ReadAll("C:\\A\\TOB\\REAL.ANS"), "inside");
    EXPECT_EQ(Find("C:\\A\\*.*", 0x20), (std::vector<std::string>{"ABS.ANS", "LNK.ANS"}));
}

// Of a file of 4 GiB and more DOS sees 4 GiB - 1 bytes: its size capped, its
// reads ending there.
TEST_F(DosMachine, FilesOfFourGigabytesAndMoreEndWhereDosPositionsEnd) {
    HostFile("HUGE.BIN");
    ASSERT_EQ(truncate((root / "HUGE.BIN").c_str(), (off_t{1} << 32) + 4096), 0);
    ASSERT_EQ(pc::DosFindFirst("HUGE.BIN", 0x20), 0);
    const uint8_t* dta = pc::DosTransferArea();
    EXPECT_EQ(dta[0x1A] | dta[0x1B] << 8 | dta[0x1C] << 16 | static_cast<uint32_t>(dta[0x1D]) << 24, 0xFFFFFFFFu);
    pc::DosResult opened = pc::DosOpen("HUGE.BIN", 0);
    ASSERT_TRUE(opened.ok());
    const uint16_t handle = static_cast<uint16_t>(opened.value);
    EXPECT_EQ(pc::DosSeek(handle, -10, 2).value, 0xFFFFFFF5u);
    char buffer[64];
    EXPECT_EQ(pc::DosRead(handle, buffer, sizeof buffer).value, 10u);
    pc::DosResult atEnd = pc::DosRead(handle, buffer, sizeof buffer);
    EXPECT_TRUE(atEnd.ok());
    EXPECT_EQ(atEnd.value, 0u);
    pc::DosClose(handle);
}

}  // namespace
