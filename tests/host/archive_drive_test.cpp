// Unpacking art packs for their read-only drives: what comes out, what is
// left out with a note, and archives that cannot be read at all.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/common/archive_drive.h"
#include "tests/host/archive_zip.h"

namespace {

namespace fs = std::filesystem;
using archive_test::MemberSpec;

class Unpack : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "archive_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top = pattern;
        fs::create_directories(top / "out");
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }
    // Every path under out/, "/" after folders.
    std::vector<std::string> Unpacked() {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(top / "out"))
            names.push_back(entry.path().lexically_relative(top / "out").string() +
                            (entry.is_directory() ? "/" : ""));
        std::sort(names.begin(), names.end());
        return names;
    }
    fs::path top;
};

TEST_F(Unpack, FilesAndFoldersComeOutAndEveryBadMemberIsLeftOutWithANote) {
    const fs::path zip = top / "pack.zip";
    ASSERT_TRUE(archive_test::WriteZip(zip, {
        {"ONE.ANS", "first piece"},
        {"group/", ""},
        {"group/nested/TWO.ANS", "second piece"},
        {"win\\style\\THREE.ANS", "third piece"},
        {"../evil.ans", "outside"},
        {"/etc/evil.ans", "absolute"},
        {"C:evil.ans", "drive"},
        {"a/../../evil.ans", "up and out"},
        {"damaged.ans", "DAMAGE ME PLEASE, THESE BYTES", true},
        {"odd.ans", "ODD METHOD DATA", true},
        {"locked.ans", "secret text", false, true},
    }));
    ASSERT_TRUE(archive_test::DamageData(zip, "DAMAGE ME PLEASE"));
    ASSERT_TRUE(archive_test::SetUnknownMethod(zip, "odd.ans"));

    const host::UnpackResult result = host::UnpackArchive(zip.string(), top / "out");
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(result.files, 3u);
    EXPECT_EQ(Unpacked(), (std::vector<std::string>{"ONE.ANS", "group/", "group/nested/", "group/nested/TWO.ANS",
                                                     "win/", "win/style/", "win/style/THREE.ANS"}));
    EXPECT_EQ(archive_test::ReadBytes(top / "out/group/nested/TWO.ANS"), "second piece");
    EXPECT_FALSE(fs::exists(top / "evil.ans"));

    const std::vector<std::pair<std::string, std::string>> expectedNotes = {
        {"../evil.ans", "leads out"},      {"/etc/evil.ans", "leads out"}, {"C:evil.ans", "leads out"},
        {"a/../../evil.ans", "leads out"}, {"damaged.ans", "damaged"},     {"odd.ans", "method"},
        {"locked.ans", "encrypted"},
    };
    ASSERT_EQ(result.notes.size(), expectedNotes.size());
    for (size_t i = 0; i < expectedNotes.size(); ++i) {
        EXPECT_NE(result.notes[i].find("\"" + expectedNotes[i].first + "\""), std::string::npos) << result.notes[i];
        EXPECT_NE(result.notes[i].find(expectedNotes[i].second), std::string::npos) << result.notes[i];
    }
}

TEST_F(Unpack, ANameTwiceOrAFileWhereAFolderMustBeIsLeftOut) {
    const fs::path zip = top / "pack.zip";
    ASSERT_TRUE(archive_test::WriteZip(zip, {{"X", "a file"}, {"X/Y.ANS", "under a file"}, {"x", "other case"}}));
    const host::UnpackResult result = host::UnpackArchive(zip.string(), top / "out");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(Unpacked(), (std::vector<std::string>{"X", "x"}));
    ASSERT_EQ(result.notes.size(), 1u);
    EXPECT_NE(result.notes[0].find("X/Y.ANS"), std::string::npos);
}

TEST_F(Unpack, AFileThatIsNoArchiveIsRefusedWhole) {
    for (const std::string& bytes : {std::string(), std::string("PK\x03\x04 not really"), std::string(4096, 'A')}) {
        archive_test::WriteBytes(top / "bad.zip", bytes);
        const host::UnpackResult result = host::UnpackArchive((top / "bad.zip").string(), top / "out");
        EXPECT_FALSE(result.ok);
        EXPECT_NE(result.error.find("not a readable ZIP archive"), std::string::npos) << result.error;
        EXPECT_TRUE(Unpacked().empty());
    }
}

// A drive given as an archive file becomes a read-only drive on a folder of
// its own, which goes when the drives go.
TEST_F(Unpack, MountedArchivesAreReadOnlyDrivesWhoseFoldersGoAtTheEnd) {
    ASSERT_TRUE(archive_test::WriteZip(top / "pack.zip", {{"ONE.ANS", "first"}}));
    pc::MachineConfig machine;
    machine.rootDirectory = top.string();
    machine.extraDrives = {{'D', (top / "pack.zip").string()}, {'E', top.string()}};
    fs::path folder;
    {
        host::ArchiveDrives drives;
        std::string error;
        ASSERT_TRUE(drives.Mount(machine, "test", error)) << error;
        folder = machine.extraDrives[0].second;
        EXPECT_EQ(machine.readOnlyDrives, "D");
        EXPECT_EQ(machine.extraDrives[1].second, top.string());
        EXPECT_EQ(archive_test::ReadBytes(folder / "ONE.ANS"), "first");
    }
    EXPECT_FALSE(fs::exists(folder));

    machine.extraDrives = {{'D', (top / "pack.zip").string()}};
    archive_test::WriteBytes(top / "pack.zip", "damaged beyond reading");
    host::ArchiveDrives drives;
    std::string error;
    EXPECT_FALSE(drives.Mount(machine, "test", error));
    EXPECT_NE(error.find("pack.zip"), std::string::npos) << error;
}

}  // namespace
