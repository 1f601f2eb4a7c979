// File handles: open, read, write, seek, close; create, create new, delete;
// the handle limit, the full disk and the read-only attribute at create.
#include "tests/platform/dos_fixture.h"

namespace {

using dos_test::DosMachine;

// Gives back the whole DosResult, so a test can check the error and the stored count apart. The
// count is cut to 16 bits: a text of 65536 bytes would go out as a write of 0, which truncates the
// file instead of filling it.
pc::DosResult WriteText(uint16_t handle, std::string_view text) {
    return pc::DosWrite(handle, text.data(), static_cast<uint16_t>(text.size()));
}

// The buffer shrinks to the count DOS reports, so a read that meets the end of the file gives a
// shorter string and one at the end gives "". The check is an EXPECT because an ASSERT cannot
// return from a function with a value.
std::string ReadText(uint16_t handle, uint16_t count) {
    std::string buffer(count, '\0');
    pc::DosResult got = pc::DosRead(handle, buffer.data(), count);
    EXPECT_TRUE(got.ok());
    buffer.resize(got.value);
    return buffer;
}

TEST_F(DosMachine, ReadSeekWriteThroughOneHandle) {
    HostFile("DATA.BIN", "0123456789");
    pc::DosResult opened = pc::DosOpen("data.bin", 2);
    ASSERT_TRUE(opened.ok());
    uint16_t handle = static_cast<uint16_t>(opened.value);
    EXPECT_GE(handle, 5);

    EXPECT_EQ(ReadText(handle, 4), "0123");
    // Origin 1 counts from the position: 4 bytes read, plus 2, is 6, which leaves "6789" for a
    // read that asks for 100.
    EXPECT_EQ(pc::DosSeek(handle, 2, 1).value, 6u);
    EXPECT_EQ(ReadText(handle, 100), "6789");
    EXPECT_EQ(ReadText(handle, 100), "");
    // Origin 2 counts from the end: 10 - 3 = 7. "AB" then replaces bytes 7 and 8, and the '9' at 9
    // stays.
    EXPECT_EQ(pc::DosSeek(handle, -3, 2).value, 7u);
    EXPECT_EQ(WriteText(handle, "AB").value, 2u);
    // A seek past the end is allowed and writes nothing itself. The 'Z' at 12 makes the file 13
    // bytes long, with bytes 10 and 11 as zeros.
    EXPECT_EQ(pc::DosSeek(handle, 12, 0).value, 12u);
    EXPECT_EQ(WriteText(handle, "Z").value, 1u);

    // 13 - 20 would lie before the start of the file: the seek is refused and the position stays
    // 13.
    pc::DosResult before = pc::DosSeek(handle, -20, 1);
    EXPECT_EQ(before.error, 25);
    EXPECT_EQ(pc::DosSeek(handle, 0, 1).value, 13u);

    EXPECT_EQ(pc::DosClose(handle), 0);
    EXPECT_EQ(pc::DosClose(handle), 6);
    // The length is given because a string built from the bare literal would end at its first zero
    // byte.
    EXPECT_EQ(HostContent("DATA.BIN"), std::string("0123456AB9\0\0Z", 13));
}

TEST_F(DosMachine, WriteOfNothingCutsTheFileAtThePosition) {
    HostFile("CUT.TXT", "keep-drop");
    uint16_t handle = static_cast<uint16_t>(pc::DosOpen("CUT.TXT", 1).value);
    pc::DosSeek(handle, 4, 0);
    // A write of 0 bytes succeeds and ends the file at position 4, so "-drop" goes.
    EXPECT_TRUE(WriteText(handle, "").ok());
    pc::DosClose(handle);
    EXPECT_EQ(HostContent("CUT.TXT"), "keep");
}

TEST_F(DosMachine, AccessModesAndHandlesAreChecked) {
    HostFile("A.TXT", "a");
    uint16_t reading = static_cast<uint16_t>(pc::DosOpen("A.TXT", 0).value);
    EXPECT_EQ(WriteText(reading, "x").error, 5);
    uint16_t writing = static_cast<uint16_t>(pc::DosOpen("A.TXT", 1).value);
    char byte = 0;
    EXPECT_EQ(pc::DosRead(writing, &byte, 1).error, 5);
    EXPECT_EQ(pc::DosRead(99, &byte, 1).error, 6);
    EXPECT_EQ(pc::DosSeek(99, 0, 0).error, 6);
    EXPECT_EQ(pc::DosOpen("A.TXT", 3).error, 12);
    EXPECT_EQ(HostContent("A.TXT"), "a");
}

TEST_F(DosMachine, FifteenFilesOpenAtOnce) {
    HostFile("A.TXT", "a");
    std::vector<uint32_t> handles;
    for (int i = 0; i < 15; ++i) {
        pc::DosResult opened = pc::DosOpen("A.TXT", 0);
        ASSERT_TRUE(opened.ok()) << i;
        handles.push_back(opened.value);
    }
    // Fifteen handles from 5 on end at 19. The limit counts open handles, not different files: all
    // of these are on A.TXT.
    EXPECT_EQ(handles.front(), 5u);
    EXPECT_EQ(handles.back(), 19u);
    EXPECT_EQ(pc::DosOpen("A.TXT", 0).error, 4);
    EXPECT_EQ(pc::DosCreate("B.TXT", 0).error, 4);
    // With the table full, 9 is the one free handle, so the next open must get it.
    pc::DosClose(9);
    EXPECT_EQ(pc::DosOpen("A.TXT", 0).value, 9u);
}

TEST_F(DosMachine, CreateTruncatesAndCreateNewRefusesAnExistingFile) {
    HostFile("OLD.TXT", "old content");
    HostFile("LOCKED.TXT", "locked");
    HostMode("LOCKED.TXT", 0444);

    pc::DosResult created = pc::DosCreate("new.txt", 0);
    ASSERT_TRUE(created.ok());
    WriteText(static_cast<uint16_t>(created.value), "fresh");
    pc::DosClose(static_cast<uint16_t>(created.value));
    EXPECT_EQ(HostContent("NEW.TXT"), "fresh");
    EXPECT_EQ(Find("NEW.TXT", pc::attr::Archive), std::vector<std::string>{"NEW.TXT"});

    EXPECT_EQ(pc::DosCreateNew("OLD.TXT", 0).error, 80);
    EXPECT_EQ(HostContent("OLD.TXT"), "old content");
    EXPECT_EQ(pc::DosCreate("LOCKED.TXT", 0).error, 5);
    EXPECT_EQ(HostContent("LOCKED.TXT"), "locked");

    // Creating over an existing file empties it at once; no write is needed.
    created = pc::DosCreate("OLD.TXT", 0);
    ASSERT_TRUE(created.ok());
    pc::DosClose(static_cast<uint16_t>(created.value));
    EXPECT_EQ(HostContent("OLD.TXT"), "");
    EXPECT_EQ(pc::DosCreateNew("NODIR\\X.TXT", 0).error, 3);
}

TEST_F(DosMachine, FileCreatedReadOnlyIsWrittenAndLockedAtClose) {
    pc::DosResult created = pc::DosCreateNew("COPY.TXT", pc::attr::ReadOnly | pc::attr::Archive);
    ASSERT_TRUE(created.ok());
    uint16_t handle = static_cast<uint16_t>(created.value);
    EXPECT_EQ(WriteText(handle, "copied").value, 6u);
    // The host file stays writable for its owner while the handle is open; the write bits go at
    // the close.
    EXPECT_NE(HostModeOf("COPY.TXT") & 0200, 0u);
    pc::DosClose(handle);
    EXPECT_EQ(HostModeOf("COPY.TXT") & 0222, 0u);
    EXPECT_EQ(pc::DosGetAttributes("COPY.TXT").value, pc::attr::ReadOnly | pc::attr::Archive);
    EXPECT_EQ(HostContent("COPY.TXT"), "copied");
}

TEST_F(DosMachine, WrittenFilesGetTheDosDateAndTime) {
    config.startClock = pc::DateTime{1996, 3, 4, 5, 6, 8};
    // The changed config takes effect only at a new PowerOn.
    PowerOn();
    pc::AdvanceTo(62'000'000);
    uint16_t handle = static_cast<uint16_t>(pc::DosCreate("STAMP.TXT", 0).value);
    WriteText(handle, "x");
    pc::DosClose(handle);
    ASSERT_EQ(pc::DosFindFirst("STAMP.TXT", pc::attr::Archive), 0);
    const uint8_t* area = pc::DosTransferArea();
    // The clock starts at 05:06:08 and runs 62 seconds, to 05:07:10. DOS packs hours, minutes and
    // seconds halved, so 10 is stored as 5.
    EXPECT_EQ(area[0x16] | area[0x17] << 8, 5 << 11 | 7 << 5 | 10 / 2);
    // The year counts from 1980: 1996 is 16.
    EXPECT_EQ(area[0x18] | area[0x19] << 8, 16 << 9 | 3 << 5 | 4);
}

TEST_F(DosMachine, DeleteRefusesReadOnlyAndMissingFiles) {
    HostFile("GONE.TXT", "g");
    HostFile("KEEP.TXT", "k");
    HostMode("KEEP.TXT", 0444);
    HostDirectory("DIR");
    EXPECT_EQ(pc::DosDelete("gone.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(root / "GONE.TXT"));
    EXPECT_EQ(pc::DosDelete("GONE.TXT"), 2);
    EXPECT_EQ(pc::DosDelete("KEEP.TXT"), 5);
    EXPECT_EQ(HostContent("KEEP.TXT"), "k");
    EXPECT_EQ(pc::DosDelete("DIR"), 5);
    EXPECT_EQ(pc::DosDelete("NODIR\\X"), 3);
}

TEST_F(DosMachine, FullDiskStoresWhatFitsWithoutAnError) {
    config.diskFreeBytes = 10;
    PowerOn();
    uint16_t handle = static_cast<uint16_t>(pc::DosCreate("FULL.TXT", 0).value);
    // Of 10 free bytes the first write takes 6, the second gets the 4 left of its 6, the third
    // none. The error stays 0, so only the count tells a caller that the disk is full.
    const std::vector<std::pair<std::string, uint32_t>> writes = {{"123456", 6}, {"789ABC", 4}, {"D", 0}};
    for (const auto& [text, stored] : writes) {
        pc::DosResult written = WriteText(handle, text);
        EXPECT_EQ(written.error, 0);
        EXPECT_EQ(written.value, stored) << text;
    }
    // Overwriting takes no new space.
    pc::DosSeek(handle, 0, 0);
    EXPECT_EQ(WriteText(handle, "abcde").value, 5u);
    pc::DosClose(handle);
    EXPECT_EQ(HostContent("FULL.TXT"), "abcde6789A");

    // A second file finds the disk still full until the first is deleted.
    handle = static_cast<uint16_t>(pc::DosCreate("MORE.TXT", 0).value);
    EXPECT_EQ(WriteText(handle, "x").value, 0u);
    EXPECT_EQ(pc::DosDelete("FULL.TXT"), 0);
    // The delete gives back FULL.TXT's 10 bytes, so 10 of these 11 fit, through a handle opened
    // while the disk was full.
    EXPECT_EQ(WriteText(handle, "0123456789!").value, 10u);
    pc::DosClose(handle);
}

// The free space is the user's drives': the run's scratch drive, held in
// memory, takes its files whatever is left on them.
TEST_F(DosMachine, TheScratchDriveIsNotChargedAgainstTheFreeSpace) {
    config.diskFreeBytes = 0;
    config.privateScratch = true;
    PowerOn();
    const std::string scratch = pc::DosScratchDirectory() + "SCROLL.DAT";
    const uint16_t kept = static_cast<uint16_t>(pc::DosCreate(scratch, 0).value);
    EXPECT_EQ(WriteText(kept, "scrollback lines").value, 16u);
    // Creating an empty file succeeds even with no free space; the write is what stores nothing.
    const uint16_t full = static_cast<uint16_t>(pc::DosCreate("C:\\USER.TXT", 0).value);
    EXPECT_EQ(WriteText(full, "x").value, 0u);
    // Its deletes give nothing back to the user's drives either.
    pc::DosClose(kept);
    EXPECT_EQ(pc::DosDelete(scratch), 0);
    // Had the 16 scratch bytes been credited to the free space, this one byte would be stored.
    EXPECT_EQ(WriteText(full, "x").value, 0u);
    pc::DosClose(full);
}

}  // namespace
