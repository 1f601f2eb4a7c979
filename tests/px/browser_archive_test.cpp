// An art pack as a drive, through the real program: a ZIP archive built from
// corpus pieces (with a nested folder, a damaged member and a member whose
// path leads out) given as drive D:. PX lists it, shows its SAUCE records and
// its pictures as it does from a host folder, copies out of it, and a delete
// or a move loses nothing in it.
#include <algorithm>
#include <string>
#include <vector>

#include "browser_run.h"
#include "tests/host/archive_zip.h"

namespace browser_test {
namespace {

const fs::path kCorpus = PEMBRIX_SOURCE_DIR "/../shared/corpus/ans-misc";

class ArchiveDrive : public BrowserRun {
protected:
    void SetUp() override {
        BrowserRun::SetUp();
        if (!fs::exists(kCorpus)) GTEST_SKIP() << "no corpus at " << kCorpus;
        for (const auto& entry : fs::directory_iterator(kCorpus)) {
            if (entry.path().extension() == ".ans") pieces.push_back(entry.path());
        }
        std::sort(pieces.begin(), pieces.end());
        ASSERT_GE(pieces.size(), 3u);
        pieces.resize(3);
        std::vector<archive_test::MemberSpec> members;
        for (const fs::path& piece : pieces)
            members.push_back({piece.filename().string(), archive_test::ReadBytes(piece)});
        members.push_back({"nested/deeper/" + pieces[0].filename().string(), archive_test::ReadBytes(pieces[0])});
        members.push_back({"../outside.ans", "escape"});
        members.push_back({"broken.ans", "BROKEN MEMBER DATA THAT WILL NOT CHECK", true});
        ASSERT_TRUE(archive_test::WriteZip(dir / "pack.zip", members));
        ASSERT_TRUE(archive_test::DamageData(dir / "pack.zip", "BROKEN MEMBER DATA"));
        // The same pieces in a host folder, to compare with, and an empty one.
        // The damaged member is found out only once it is opened, so the
        // folder has a file of its name as well.
        fs::create_directories(dir / "c/HOST");
        fs::create_directories(dir / "c/OUT");
        for (const fs::path& piece : pieces) fs::copy_file(piece, dir / "c/HOST" / piece.filename());
        std::ofstream(dir / "c/HOST/broken.ans") << "x";
    }
    // The pack browsed from drive C:, where the scratch file of a viewing goes.
    Outcome RunOnPack(const std::string& keys) {
        return Run(keys, {"D:\\*.*"}, {"--drive", "D=" + (dir / "pack.zip").string()});
    }
    std::vector<fs::path> pieces;
};

TEST_F(ArchiveDrive, ListsShowsAndViewsThePackAsAHostFolder) {
    const std::string view = "Enter wait:3000 snap:" + SnapPath("view.bin") + " Esc";
    const Outcome pack = RunOnPack("Down " + view);
    const Screen packView = Snap("view.bin");
    fs::remove(dir / "view.bin");
    const Outcome host = Run("Down " + view, {"C:\\HOST\\*.*"});
    const Screen hostView = Snap("view.bin");
    ASSERT_TRUE(packView.Valid());
    EXPECT_EQ(packView.cells, hostView.cells);
    // The browser's list, SAUCE fields and size match; the path field differs.
    ASSERT_TRUE(pack.final.Valid());
    EXPECT_NE(pack.final.Field(15, 9, 36), "");
    for (int row : {11, 15, 18, 19, 20, 21}) EXPECT_EQ(pack.final.Chars(row, 1, 80), host.final.Chars(row, 1, 80));
    EXPECT_EQ(pack.final.Field(24, 12, 65), "D:\\");
    EXPECT_FALSE(fs::exists(dir / "outside.ans"));
}

TEST_F(ArchiveDrive, CopiesComeOutWholeAndDeleteOrMoveLeaveThePackAsItWas) {
    RunOnPack("Space Space Alt-D");
    RunOnPack("Space Alt-M \"c:\\out\" Enter");
    EXPECT_EQ(Content("OUT/" + pieces[0].filename().string()), archive_test::ReadBytes(pieces[0]));
    // BROKEN.ANS, third in the list, is passed over.
    const Outcome after = RunOnPack("Space Space Down Space Alt-C \"c:\\\" Enter");
    for (const fs::path& piece : pieces)
        EXPECT_EQ(Content(piece.filename().string()), archive_test::ReadBytes(piece)) << piece.filename();
    // All three are still listed in the pack after the delete and the move.
    std::vector<std::string> listed;
    for (int row = 18; row <= 21; ++row) listed.push_back(after.final.Cell(row, 10));
    EXPECT_EQ(listed.size(), 4u);
    for (const std::string& name : listed) EXPECT_FALSE(name.empty());
}

// "px PACK.ZIP" as a user types it: the pack's pieces listed on their own
// drive, the same picture as through --drive.
TEST_F(ArchiveDrive, APackNamedOnTheCommandLineIsBrowsedAsItsOwnDrive) {
    fs::copy_file(dir / "pack.zip", dir / "c/pack.zip");
    const std::string keys = "Down Enter wait:3000 snap:" + SnapPath("view.bin") + " Esc";
    const int status = pxtest::RunProgram({pxtest::kPxBinary, "--headless", "--clock", kClock, "--keys", keys,
                                           "--final", (dir / "final.bin").string(), (dir / "c/pack.zip").string()});
    EXPECT_EQ(status, 124);
    const Screen byName = Snap("final.bin");
    const Screen viewByName = Snap("view.bin");
    fs::remove(dir / "view.bin");
    const Outcome byDrive = RunOnPack(keys);
    EXPECT_EQ(Snap("view.bin").cells, viewByName.cells);
    EXPECT_EQ(byName.Field(24, 12, 65), "D:\\");
    for (int row : {11, 15, 18, 19, 20, 21}) EXPECT_EQ(byName.Chars(row, 1, 80), byDrive.final.Chars(row, 1, 80));
    EXPECT_EQ(byName.Field(1, 68, 10), "*.*");
}

}  // namespace
}  // namespace browser_test

namespace browser_test {
namespace {

const fs::path kArchives = PEMBRIX_SOURCE_DIR "/../shared/archives";

// The scene's other pack formats, read in place as drives: listed, and a
// member copied out whole (sizes from the archives' README).
struct FormatCase {
    std::string archive;
    std::string firstListed;  // as the list cell shows it
    std::string copied;       // the member the highlight is on at start
    size_t size;
};

const std::vector<FormatCase> kFormats = {
    {"pkzip1-implode-1990.zip", "4MAP DOC", "4MAP.DOC", 16100},
    {"lha-header2.lzh", "FILE1", "file1", 60},
    {"rar4.rar", "TEST TXT", "test.txt", 20},
    {"rar5-stored.rar", "HELLOW~1 TXT", "helloworld.txt", 29},
    {"7z-lzma1.7z", "FILE1", "file1", 2844},
};

class PackFormats : public BrowserRun {};

TEST_F(PackFormats, EveryFormatIsADriveMembersCopyOutWhole) {
    if (!fs::exists(kArchives)) GTEST_SKIP() << "no archives at " << kArchives;
    const fs::path top = dir;
    int layout = 0;
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.archive);
        dir = top / ("layout" + std::to_string(++layout));
        BrowserRun::SetUp();
        const Outcome run = Run("snap:" + SnapPath("list.bin") + " Alt-C \"c:\\\" Enter Esc", {"D:\\*.*"},
                                {"--drive", "D=" + (kArchives / c.archive).string()});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(Snap("list.bin").Cell(18, 10), c.firstListed);
        EXPECT_EQ(Content(c.copied).size(), c.size);
    }
}

}  // namespace
}  // namespace browser_test
