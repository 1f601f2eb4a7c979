// Art packs as read-only drives read in place, as DOS sees them: the
// listing from the archive's directory (folders, long names in short form),
// members read when opened, every change refused with 5, a member found
// damaged when it is opened left out from then on with its reason, and
// nothing of the pack written anywhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/packs/archive_drive.h"
#include "host/packs/pack_drive.h"
#include "platform/dos.h"
#include "platform/machine.h"
#include "tests/host/archive_zip.h"

namespace {

namespace fs = std::filesystem;

class PackDrives : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pack_drive_test_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top = pattern;
        fs::create_directories(top / "c");
    }
    void TearDown() override {
        pc::AttachHost(nullptr);
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }
    std::vector<std::string> Find(const std::string& mask, uint8_t attributes = 0x20) {
        std::vector<std::string> names;
        for (uint16_t error = pc::DosFindFirst(mask, attributes); error == 0; error = pc::DosFindNext())
            names.emplace_back(reinterpret_cast<const char*>(pc::DosTransferArea() + 0x1E));
        return names;
    }
    std::string ReadAll(const std::string& path) {
        pc::DosResult opened = pc::DosOpen(path, 0);
        if (!opened.ok()) return "<error " + std::to_string(opened.error) + ">";
        std::string content;
        char buffer[5];
        for (pc::DosResult got; (got = pc::DosRead(opened.value, buffer, sizeof buffer)).value > 0;)
            content.append(buffer, got.value);
        pc::DosClose(opened.value);
        return content;
    }
    fs::path top;
};

TEST_F(PackDrives, MembersAreListedAndReadAndEveryChangeIsRefused) {
    const fs::path zip = top / "pack.zip";
    ASSERT_TRUE(archive_test::WriteZip(zip, {
        {"ONE.ANS", "first piece"},
        {"group/", ""},
        {"group/nested/TWO.ANS", "second piece"},
        {"A Long Member Name.ans", "long"},
        {"damaged.ans", "DAMAGE ME PLEASE, THESE BYTES", true},
    }));
    ASSERT_TRUE(archive_test::DamageData(zip, "DAMAGE ME PLEASE"));
    pc::MachineConfig machine;
    machine.rootDirectory = (top / "c").string();
    machine.extraDrives = {{'D', zip.string()}, {'E', (top / "c").string()}};
    host::ArchiveDrives drives;
    std::string error;
    ASSERT_TRUE(drives.Mount(machine, "test", false, error)) << error;
    // The pack became a drive of its own storage; the folder stays a folder.
    ASSERT_EQ(machine.extraDrives.size(), 1u);
    EXPECT_EQ(machine.extraDrives[0].first, 'E');
    ASSERT_EQ(machine.storageDrives.size(), 1u);
    EXPECT_EQ(machine.storageDrives[0].first, 'D');
    pc::ResetMachine(machine);

    // In the byte order of the host names, as host folders list.
    EXPECT_EQ(Find("D:\\*.*", 0x30), (std::vector<std::string>{"ALONGM~1.ANS", "ONE.ANS", "DAMAGED.ANS", "GROUP"}));
    EXPECT_EQ(Find("D:\\GROUP\\NESTED\\*.ANS"), std::vector<std::string>{"TWO.ANS"});
    EXPECT_EQ(ReadAll("D:\\GROUP\\NESTED\\TWO.ANS"), "second piece");
    EXPECT_EQ(ReadAll("D:\\ALONGM~1.ANS"), "long");
    std::string longName;
    EXPECT_TRUE(pc::DosGetLongName("D:\\ALONGM~1.ANS", longName).ok());
    EXPECT_EQ(longName, "A Long Member Name.ans");

    EXPECT_EQ(pc::DosOpen("D:\\ONE.ANS", 2).error, 5);
    EXPECT_EQ(pc::DosCreateNew("D:\\NEW.ANS", 0).error, 5);
    EXPECT_EQ(pc::DosCreate("D:\\ONE.ANS", 0).error, 5);
    EXPECT_EQ(pc::DosDelete("D:\\ONE.ANS"), 5);
    EXPECT_EQ(pc::DosSetAttributes("D:\\ONE.ANS", 1), 5);
    EXPECT_EQ(pc::DosCopyFile("D:\\ONE.ANS", "D:\\COPY.ANS"), 5);
    EXPECT_EQ(pc::DosFailureReason(), "read-only file system");
    EXPECT_EQ(ReadAll("D:\\ONE.ANS"), "first piece");

    // The damaged member is found out when it is opened: gone from then on.
    EXPECT_EQ(ReadAll("D:\\DAMAGED.ANS"), "<error 2>");
    EXPECT_EQ(Find("D:\\*.ANS"), (std::vector<std::string>{"ALONGM~1.ANS", "ONE.ANS"}));
    testing::internal::CaptureStderr();
    drives.TellLateNotes();
    const std::string notes = testing::internal::GetCapturedStderr();
    // Told once.
    const size_t told = notes.find("\"damaged.ans\"");
    EXPECT_NE(told, std::string::npos) << notes;
    EXPECT_EQ(notes.find("\"damaged.ans\"", told + 1), std::string::npos) << notes;
    EXPECT_NE(notes.find("damaged ("), std::string::npos) << notes;
}

// A pack is read where it lies: nothing goes to the temporary folder.
TEST_F(PackDrives, NothingOfThePackIsWrittenAnywhere) {
    std::vector<archive_test::MemberSpec> members;
    for (int i = 0; i < 50; ++i) members.push_back({"P" + std::to_string(i) + ".ANS", std::string(5000, 'x')});
    ASSERT_TRUE(archive_test::WriteZip(top / "pack.zip", members));
    fs::create_directories(top / "tmp");
    const char* previous = std::getenv("TMPDIR");
    const std::string saved = previous != nullptr ? previous : "";
    setenv("TMPDIR", (top / "tmp").c_str(), 1);
    pc::MachineConfig machine;
    machine.rootDirectory = (top / "pack.zip").string();
    host::ArchiveDrives drives;
    std::string error;
    const bool mounted = drives.Mount(machine, "test", false, error);
    if (previous != nullptr) setenv("TMPDIR", saved.c_str(), 1);
    else unsetenv("TMPDIR");
    ASSERT_TRUE(mounted) << error;
    pc::ResetMachine(machine);
    EXPECT_EQ(Find("C:\\*.ANS").size(), 50u);
    EXPECT_EQ(ReadAll("C:\\P7.ANS"), std::string(5000, 'x'));
    EXPECT_TRUE(fs::is_empty(top / "tmp"));
}

TEST_F(PackDrives, AFileThatIsNoPackIsRefusedWithItsName) {
    archive_test::WriteBytes(top / "pack.zip", "damaged beyond reading");
    pc::MachineConfig machine;
    machine.rootDirectory = top.string();
    machine.extraDrives = {{'D', (top / "pack.zip").string()}};
    host::ArchiveDrives drives;
    std::string error;
    EXPECT_FALSE(drives.Mount(machine, "test", false, error));
    EXPECT_NE(error.find("pack.zip"), std::string::npos) << error;
}

}  // namespace
