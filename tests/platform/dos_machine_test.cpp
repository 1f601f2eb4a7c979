// Memory blocks, the date and time, drives and current directories.
#include "tests/platform/dos_fixture.h"

namespace {

using dos_test::DosMachine;

// Checks DOS memory blocks, the clock, and the drives with their current directories. The tests
// put the starting conditions into config, call PowerOn to apply them, and then compare values and
// error codes. Memory is counted in paragraphs of 16 bytes, so 64 * 64 of them are 64 KB. Time
// moves only when a test calls AdvanceTo, which takes microseconds, so dates and times can be
// checked exactly.
TEST_F(DosMachine, MemoryBlocksComeFirstFitFromTheFreeKilobytes) {
    config.freeMemoryKb = 80;
    PowerOn();
    pc::DosResult big = pc::DosAllocate(64 * 64);
    pc::DosResult small = pc::DosAllocate(16 * 64);
    ASSERT_TRUE(big.ok());
    ASSERT_TRUE(small.ok());
    // A segment counts paragraphs too, so the second block starts right where the first one ends.
    EXPECT_EQ(small.value, big.value + 64 * 64);
    // A000h is the end of the 640 KB of conventional memory.
    EXPECT_LE(small.value + 16 * 64, 0xA000u);

    // 64 + 16 KB use up all 80, so even one paragraph is refused. The value that comes with error
    // 8 is the largest free block, here 0.
    pc::DosResult refused = pc::DosAllocate(1);
    EXPECT_EQ(refused.error, 8);
    EXPECT_EQ(refused.value, 0u);

    // The blocks are distinct memory, addressed by segment.
    uint8_t* bigMemory = pc::DosSegmentPointer(static_cast<uint16_t>(big.value));
    uint8_t* smallMemory = pc::DosSegmentPointer(static_cast<uint16_t>(small.value));
    ASSERT_NE(bigMemory, nullptr);
    EXPECT_EQ(smallMemory - bigMemory, 64 * 1024);
    // The last byte of each block is written; the first must still hold its own value after the
    // second write.
    bigMemory[64 * 1024 - 1] = 0x5A;
    smallMemory[16 * 1024 - 1] = 0xA5;
    EXPECT_EQ(bigMemory[64 * 1024 - 1], 0x5A);

    EXPECT_EQ(pc::DosFree(static_cast<uint16_t>(big.value)), 0);
    EXPECT_EQ(pc::DosFree(static_cast<uint16_t>(big.value)), 9);
    // Only the start segment of a block can be freed. One paragraph further on gives error 9, as
    // does freeing a block twice.
    EXPECT_EQ(pc::DosFree(static_cast<uint16_t>(small.value + 1)), 9);
    // The freed 64 KB are reused from their start. After 32 KB are taken from them, 33 no longer
    // fit but 32 still do.
    pc::DosResult again = pc::DosAllocate(32 * 64);
    EXPECT_EQ(again.value, big.value);
    EXPECT_EQ(pc::DosAllocate(33 * 64).error, 8);
    EXPECT_TRUE(pc::DosAllocate(32 * 64).ok());
}

TEST_F(DosMachine, TooLittleMemoryRefusesTheFirstBlock) {
    config.freeMemoryKb = 63;
    PowerOn();
    EXPECT_EQ(pc::DosAllocate(64 * 64).error, 8);
    EXPECT_TRUE(pc::DosAllocate(63 * 64).ok());
}

TEST_F(DosMachine, DateAndTimeRunWithTheMachineClock) {
    config.startClock = pc::DateTime{1996, 12, 31, 23, 59, 58};
    PowerOn();
    pc::DosDate date = pc::DosGetDate();
    EXPECT_EQ(date.year, 1996);
    EXPECT_EQ(date.month, 12);
    EXPECT_EQ(date.day, 31);
    EXPECT_EQ(date.weekday, 2);  // Tuesday

    // 3.5 seconds after 23:59:58 is 00:00:01.50, so second, day, month and year all carry over.
    pc::AdvanceTo(3'500'000);
    date = pc::DosGetDate();
    pc::DosTime time = pc::DosGetTime();
    EXPECT_EQ(date.year, 1997);
    EXPECT_EQ(date.month, 1);
    EXPECT_EQ(date.day, 1);
    EXPECT_EQ(date.weekday, 3);
    EXPECT_EQ(time.hour, 0);
    EXPECT_EQ(time.minute, 0);
    EXPECT_EQ(time.second, 1);
    EXPECT_EQ(time.hundredths, 50);
}

TEST_F(DosMachine, LeapDayFollowsFebruaryTwentyEighth) {
    config.startClock = pc::DateTime{1996, 2, 28, 23, 59, 59};
    PowerOn();
    pc::AdvanceTo(1'000'000);
    pc::DosDate date = pc::DosGetDate();
    EXPECT_EQ(date.month, 2);
    EXPECT_EQ(date.day, 29);
}

TEST_F(DosMachine, CurrentDirectoryFollowsChangesAndRefusesMissingOnes) {
    HostDirectory("Art/New");
    config.startDirectory = "C:\\ART";
    PowerOn();
    auto current = [](uint8_t drive) {
        std::string directory;
        pc::DosResult result = pc::DosCurrentDirectory(drive, directory);
        return result.ok() ? directory : "<error " + std::to_string(result.error) + ">";
    };
    // The current drive counts from 0 for A:, so C: is 2. DosCurrentDirectory counts from 1 and
    // uses 0 for the current drive, so C: is 3 there and 4 is the absent D:.
    EXPECT_EQ(pc::DosCurrentDrive(), 2);
    EXPECT_EQ(current(0), "ART");
    EXPECT_EQ(pc::DosChangeDirectory("new"), 0);
    EXPECT_EQ(current(0), "ART\\NEW");
    EXPECT_EQ(current(3), "ART\\NEW");
    // A failed change leaves the current directory as it was.
    EXPECT_EQ(pc::DosChangeDirectory("MISSING"), 3);
    EXPECT_EQ(current(0), "ART\\NEW");
    // Going up from the root stays at the root, whose directory is reported as an empty string.
    EXPECT_EQ(pc::DosChangeDirectory("C:\\ART\\..\\..\\.."), 0);
    EXPECT_EQ(current(0), "");
    EXPECT_EQ(pc::DosChangeDirectory("/art/new/"), 0);
    EXPECT_EQ(current(0), "ART\\NEW");
    EXPECT_EQ(current(4), "<error 15>");
    EXPECT_EQ(pc::DosSetCurrentDrive(3), 15);
    EXPECT_EQ(pc::DosCurrentDrive(), 2);
}

TEST_F(DosMachine, ExtraDrivesKeepTheirOwnDirectories) {
    HostFile("c/ROOT.TXT", "on c");
    HostFile("d/Sub/FILE.TXT", "on d");
    config.rootDirectory = (root / "c").string();
    config.extraDrives = {{'D', (root / "d").string()}};
    PowerOn();
    // This changes the directory of D: but not the current drive, so ROOT.TXT below is still found
    // on C:.
    EXPECT_EQ(pc::DosChangeDirectory("D:SUB"), 0);
    EXPECT_EQ(ReadAll("D:FILE.TXT"), "on d");
    EXPECT_EQ(ReadAll("ROOT.TXT"), "on c");
    EXPECT_EQ(pc::DosSetCurrentDrive(3), 0);
    EXPECT_EQ(pc::DosCurrentDrive(), 3);
    EXPECT_EQ(ReadAll("FILE.TXT"), "on d");
    EXPECT_EQ(ReadAll("C:ROOT.TXT"), "on c");
    // The path ends at the root of D:, where there is no ROOT.TXT.
    EXPECT_EQ(ReadAll("\\SUB\\..\\..\\ROOT.TXT"), "<error 2>");
}

TEST_F(DosMachine, DirectoriesDeeperThanDosAllowsAreRefused) {
    // Seven levels of eight characters and separators: 62 characters.
    std::string path;
    // Seven names of 8 characters and six separators make 62.
    for (int level = 0; level < 7; ++level) path += level ? "/DIRLEVEL" : "DIRLEVEL";
    HostDirectory(path + "/TOODEEP1");
    std::string dosPath = "\\" + path;
    for (char& c : dosPath)
        if (c == '/') c = '\\';
    EXPECT_EQ(pc::DosChangeDirectory(dosPath), 0);
    // The directory exists on the host, but entering it would make the path 71 characters long, so
    // it is refused like a missing one.
    EXPECT_EQ(pc::DosChangeDirectory("TOODEEP1"), 3);
}

}  // namespace
