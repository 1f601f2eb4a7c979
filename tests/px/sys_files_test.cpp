// The DOS file services: the block reader, the queries, copy and delete,
// the directory scan, and the record files with their I/O-error stop.
#include "px/sys/files.h"

#include <sys/stat.h>

#include <optional>

#include "platform/machine.h"
#include "px/sys/services.h"
#include "tests/px/shell_machine.h"

namespace {

using px_test::PxMachine;
namespace fs = std::filesystem;

px::PathText P(std::string_view path) { return px::PathText(path); }

// Letters run from A to W and repeat after 23 bytes. Because 2048 leaves remainder 1 when divided
// by 23, a block read from the wrong place shows up as a mismatch unless it is off by a multiple
// of 23.
std::string Pattern(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>('A' + i % 23);
    return bytes;
}

// The buffer, count and error fields are handed to OpenInput by address. Later ReadBlock and
// SeekInput calls don't name them again, yet the tests read their results here, so the fixture has
// to outlive the open input.
class FileServices : public PxMachine {
protected:
    // The range is not checked: from plus count must stay within the 2048 bytes of the buffer.
    std::string Buffer(uint16_t from, uint16_t count) {
        return std::string(reinterpret_cast<const char*>(buffer.data()) + from, count);
    }
    // The stat result is ignored and info starts zeroed, so a missing file yields 0, the same as a
    // file without permissions.
    mode_t HostMode(const std::string& relative) {
        struct stat info {};
        stat((root / relative).c_str(), &info);
        return info.st_mode & 0777;
    }
    // Runs an operation that may end the program; the exit code if it did.
    template <typename F>
    std::optional<int> Stops(F operation) {
        try {
            operation();
        } catch (const pc::ProgramExit& exit) {
            return exit.code;
        }
        return std::nullopt;
    }

    std::array<uint8_t, 2048> buffer{};
    // Count and error start at 0xFFFF so that a value stored by a service can be told from one
    // never written.
    uint16_t count = 0xFFFF;
    uint16_t error = 0xFFFF;
};

TEST_F(FileServices, ReadBlockKeepsTheTail) {
    // 4093 bytes are chosen so that a full first block and a second block with three kept bytes
    // consume the file exactly: 2048 + 2045.
    const std::string content = Pattern(2048 + 2045);
    HostFile("ART.ANS", content);
    px::OpenInput(P("C:\\ART.ANS"), buffer.data(), 2048, &count, &error);
    ASSERT_EQ(error, 0);
    EXPECT_EQ(count, 0xFFFF);  // opening leaves the count alone
    px::ReadBlock(0);
    EXPECT_EQ(count, 2048);
    // The argument is the number of bytes to keep from the end of the previous block. Bytes 2045
    // to 2047 move to the front, 2045 new ones follow, and the count covers both parts.
    px::ReadBlock(3);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(count, 2048);
    EXPECT_EQ(Buffer(0, 3), content.substr(2045, 3));
    EXPECT_EQ(Buffer(3, 2045), content.substr(2048, 2045));
    // Nothing is left to read, so the count of 3 is just the kept tail. Reaching the end of the
    // file leaves error at 0.
    px::ReadBlock(3);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(Buffer(0, 3), content.substr(content.size() - 3));
    px::ReadBlock(0);
    EXPECT_EQ(count, 0);
    px::CloseInput();
}

TEST_F(FileServices, SeekFromBothEnds) {
    const std::string content = Pattern(1000);
    HostFile("ART.ANS", content);
    px::OpenInput(P("C:\\ART.ANS"), buffer.data(), 2048, &count, &error);
    // Origin 2 measures from the end: 1000 - 128 = 872, so the next read gets the last 128 bytes.
    px::SeekInput(-128, 2);
    EXPECT_EQ(error, 0);
    px::ReadBlock(0);
    EXPECT_EQ(count, 128);
    EXPECT_EQ(Buffer(0, 128), content.substr(872));
    // Origin 1 measures from the start, not from the current position. The previous read ended at
    // 1000, yet this one returns bytes 128 to 999, which is 872 bytes.
    px::SeekInput(128, 1);
    px::ReadBlock(0);
    EXPECT_EQ(count, 872);
    EXPECT_EQ(Buffer(0, 872), content.substr(128));
    px::CloseInput();
}

TEST_F(FileServices, OpenFailureIsReportedInTheErrorVariable) {
    px::OpenInput(P("C:\\NONE.ANS"), buffer.data(), 2048, &count, &error);
    EXPECT_EQ(error, 2);
    // Reading after a failed open must deliver zero bytes and keep error nonzero, so a caller that
    // checks late still sees the failure.
    px::ReadBlock(0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(error, 0);
    px::CloseInput();
    px::OpenInput(P("C:\\NODIR\\NONE.ANS"), buffer.data(), 2048, &count, &error);
    EXPECT_EQ(error, 3);
}

TEST_F(FileServices, ExistenceAndSize) {
    // 70000 does not fit in 16 bits; a size cut to a word would come back as 4464.
    HostFile("ART.ANS", Pattern(70000));
    HostFile("RO.ANS", "x");
    fs::permissions(root / "RO.ANS", fs::perms::owner_read);
    fs::create_directories(root / "SUB");
    HostFile(".HIDDEN", "secret");
    EXPECT_TRUE(px::FileExists(P("C:\\ART.ANS")));
    EXPECT_TRUE(px::FileExists(P("c:\\art.ans")));
    EXPECT_TRUE(px::FileExists(P("C:\\RO.ANS")));
    EXPECT_FALSE(px::FileExists(P("C:\\SUB")));
    EXPECT_FALSE(px::FileExists(P("C:\\NONE.ANS")));
    EXPECT_EQ(px::FileSizeOf(P("C:\\ART.ANS")), 70000u);
    // A missing file and a directory both report size 0, so the size alone cannot tell them from
    // an empty file.
    EXPECT_EQ(px::FileSizeOf(P("C:\\NONE.ANS")), 0u);
    EXPECT_EQ(px::FileSizeOf(P("C:\\SUB")), 0u);
}

TEST_F(FileServices, CopyOntoAnExistingFileChangesNothing) {
    HostFile("A.ANS", "source");
    // The two contents differ in length as well as text, so a truncated or partly overwritten
    // target would be noticed.
    HostFile("B.ANS", "target!");
    EXPECT_EQ(px::CopyFile(P("C:\\A.ANS"), P("C:\\B.ANS")), 80);
    EXPECT_EQ(HostContent("A.ANS"), "source");
    EXPECT_EQ(HostContent("B.ANS"), "target!");
}

TEST_F(FileServices, CopyCases) {
    HostFile("EMPTY.ANS", "");
    EXPECT_EQ(px::CopyFile(P("C:\\EMPTY.ANS"), P("C:\\EMPTY2.ANS")), 0);
    EXPECT_TRUE(HostExists("EMPTY2.ANS"));
    EXPECT_EQ(HostContent("EMPTY2.ANS"), "");

    const std::string big = Pattern(5000);
    HostFile("BIG.ANS", big);
    fs::create_directories(root / "OUT");
    EXPECT_EQ(px::CopyFile(P("C:\\BIG.ANS"), P("C:\\OUT\\BIG.ANS")), 0);
    EXPECT_EQ(HostContent("OUT/BIG.ANS"), big);

    // A missing source gives DOS error 2 and must not leave an empty target behind; a missing
    // target directory gives 3.
    EXPECT_EQ(px::CopyFile(P("C:\\NONE.ANS"), P("C:\\OUT\\NONE.ANS")), 2);
    EXPECT_FALSE(HostExists("OUT/NONE.ANS"));
    EXPECT_EQ(px::CopyFile(P("C:\\BIG.ANS"), P("C:\\NODIR\\BIG.ANS")), 3);
}

TEST_F(FileServices, CopyOfAReadOnlyFileIsReadOnly) {
    HostFile("RO.ANS", "keep me");
    fs::permissions(root / "RO.ANS", fs::perms::owner_read | fs::perms::group_read);
    fs::create_directories(root / "OUT");
    EXPECT_EQ(px::CopyFile(P("C:\\RO.ANS"), P("C:\\OUT\\RO.ANS")), 0);
    EXPECT_EQ(HostContent("OUT/RO.ANS"), "keep me");
    EXPECT_EQ(HostMode("OUT/RO.ANS") & 0200, 0u);
}

TEST_F(FileServices, CopyOntoAFullDriveLeavesNoPartialTarget) {
    HostFile("BIG.ANS", Pattern(6000));
    HostFile("RO.ANS", Pattern(6000));
    fs::permissions(root / "RO.ANS", fs::perms::owner_read);
    // The limit is set before PowerOn, so the machine starts with it. Each 6000-byte copy then
    // runs out of room partway.
    config.diskFreeBytes = 3000;
    PowerOn();
    EXPECT_NE(px::CopyFile(P("C:\\BIG.ANS"), P("C:\\COPY.ANS")), 0);
    EXPECT_FALSE(HostExists("COPY.ANS"));
    // A read-only partial target goes as well.
    EXPECT_NE(px::CopyFile(P("C:\\RO.ANS"), P("C:\\COPYRO.ANS")), 0);
    EXPECT_FALSE(HostExists("COPYRO.ANS"));
    // The space is given back: a small copy still fits.
    HostFile("SMALL.ANS", Pattern(2000));
    EXPECT_EQ(px::CopyFile(P("C:\\SMALL.ANS"), P("C:\\SMALL2.ANS")), 0);
}

TEST_F(FileServices, DeleteIgnoresErrors) {
    HostFile("A.ANS", "x");
    px::DeleteFile(P("C:\\A.ANS"));
    EXPECT_FALSE(HostExists("A.ANS"));
    // The file is already gone here, and the next call names a missing directory. A ProgramExit
    // from either would escape and fail the test.
    px::DeleteFile(P("C:\\A.ANS"));
    px::DeleteFile(P("C:\\NODIR\\A.ANS"));
}

// Each entry takes 13 bytes: a length byte and up to 12 characters, enough for an 8.3 name.
struct ScanList {
    std::array<uint8_t, 5000 * 13> entries{};
    uint16_t count = 0;
    // Entries are numbered from 1: Name(1) starts at offset 0 and Name(2) at offset 13. Passing 0
    // would point before the array.
    std::string Name(uint16_t i) const {
        const uint8_t* e = entries.data() + (i - 1) * 13;
        return std::string(reinterpret_cast<const char*>(e + 1), e[0]);
    }
};

TEST_F(FileServices, ScanAppendsTheMatchesUpToTheLimit) {
    HostFile("A.OST");
    HostFile("B.OST");
    HostFile("C.KOB");
    HostFile("README");
    HostFile(".HIDDEN.OST");
    fs::create_directories(root / "DIR.OST");
    auto list = std::make_unique<ScanList>();
    // The limit of 3 is far below the array's 5000 entries, so the cut-off can be reached with a
    // handful of files.
    px::RegisterFileList(list->entries.data(), &list->count, 3);

    px::ScanDirectory(P("C:\\*.OST"));
    ASSERT_EQ(list->count, 2);
    std::vector<std::string> names{list->Name(1), list->Name(2)};
    // Sorted because the test does not depend on the order in which the directory delivers its
    // files.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A.OST", "B.OST"}));
    // The rest of an entry is zero bytes.
    const uint8_t* first = list->entries.data();
    // Both possible first names have five characters, so this holds in either order; bytes 6 to 12
    // are the padding.
    EXPECT_EQ(first[0], 5);
    for (int i = 6; i < 13; ++i) EXPECT_EQ(first[i], 0);

    px::ScanDirectory(P("C:\\*.XYZ"));
    EXPECT_EQ(list->count, 2);
    // Scans append without clearing the list. Two entries are already there and more than one file
    // matches, so the third slot fills and the rest are dropped.
    px::ScanDirectory(P("C:\\*.*"));
    EXPECT_EQ(list->count, 3);
    px::ScanDirectory(P("C:\\*.*"));
    EXPECT_EQ(list->count, 3);
}

class RecordFiles : public FileServices {};

TEST_F(RecordFiles, WriteSeekAndRead) {
    px::RecordFile file;
    std::array<uint8_t, 160> line{};
    EXPECT_EQ(Stops([&] {
                  px::RecordRewrite(file, P("C:\\SCROLL.DAT"), 160);
                  for (uint8_t i = 0; i < 3; ++i) {
                      line.fill(i);
                      px::RecordWrite(file, line.data());
                  }
                  // Records are numbered from 0, so this selects bytes 160 to 319. The line buffer
                  // still holds 2s from the last write, which means the 1s checked below must come
                  // from the read.
                  px::RecordSeek(file, 1);
                  px::RecordRead(file, line.data());
                  px::RecordClose(file);
              }),
              std::nullopt);
    EXPECT_EQ(line[0], 1);
    EXPECT_EQ(line[159], 1);
    EXPECT_EQ(HostContent("SCROLL.DAT").size(), 480u);
    EXPECT_EQ(Stops([&] { px::RecordErase(P("C:\\SCROLL.DAT")); }), std::nullopt);
    EXPECT_FALSE(HostExists("SCROLL.DAT"));
}

TEST_F(RecordFiles, AReadOnlyFileCanBeRead) {
    HostFile("WIDE.BIN", std::string(320, 'w') + std::string(320, 'v'));
    fs::permissions(root / "WIDE.BIN", fs::perms::owner_read);
    px::RecordFile file;
    std::array<uint8_t, 320> row{};
    EXPECT_EQ(Stops([&] {
                  px::RecordReset(file, P("C:\\WIDE.BIN"), 320);
                  px::RecordSeek(file, 1);
                  px::RecordRead(file, row.data());
                  px::RecordClose(file);
              }),
              std::nullopt);
    EXPECT_EQ(row[0], 'v');
    // Writing to it is still an I/O error.
    EXPECT_EQ(Stops([&] {
                  px::RecordReset(file, P("C:\\WIDE.BIN"), 320);
                  px::RecordWrite(file, row.data());
              }),
              5);
}

TEST_F(RecordFiles, AnIoErrorEndsTheProgramWithItsNumber) {
    // 320 bytes make two records of 160, numbered 0 and 1. Seeking to record 2 lands exactly at
    // the end, and the read that follows stops with 100.
    HostFile("TWO.DAT", std::string(320, 'x'));
    fs::create_directories(root / "FULL");
    std::array<uint8_t, 160> line{};
    struct Case {
        const char* name;
        std::function<void(px::RecordFile&)> operation;
        int code;
    };
    const Case cases[] = {
        {"missing file", [](px::RecordFile& f) { px::RecordReset(f, P("C:\\NONE.DAT"), 160); }, 2},
        {"missing directory", [](px::RecordFile& f) { px::RecordRewrite(f, P("C:\\NODIR\\A.DAT"), 160); }, 3},
        {"read past the end",
         [&](px::RecordFile& f) {
             px::RecordReset(f, P("C:\\TWO.DAT"), 160);
             px::RecordSeek(f, 2);
             px::RecordRead(f, line.data());
         },
         100},
        {"not open", [&](px::RecordFile& f) { px::RecordWrite(f, line.data()); }, 103},
        {"close twice",
         [](px::RecordFile& f) {
             px::RecordReset(f, P("C:\\TWO.DAT"), 160);
             px::RecordClose(f);
             px::RecordClose(f);
         },
         103},
    };
    for (const Case& c : cases) {
        // Restarting the machine for each case keeps the message of the previous one from
        // satisfying the screen check.
        PowerOn();
        px::RecordFile file;
        EXPECT_EQ(Stops([&] { c.operation(file); }), c.code) << c.name;
        std::string message = "Runtime error " + std::to_string(c.code);
        EXPECT_EQ(RowChars(1, static_cast<int>(message.size())), message) << c.name;
        EXPECT_EQ(RowChars(2, 1), " ") << c.name;
    }
}

TEST_F(RecordFiles, AFullDiskIsAWriteError) {
    // The first 160-byte record fits in 200 bytes; the second would need 320 in total, so that
    // write stops the program with 101.
    config.diskFreeBytes = 200;
    PowerOn();
    px::RecordFile file;
    std::array<uint8_t, 160> line{};
    EXPECT_EQ(Stops([&] {
                  px::RecordRewrite(file, P("C:\\SCROLL.DAT"), 160);
                  px::RecordWrite(file, line.data());
                  px::RecordWrite(file, line.data());
              }),
              101);
    EXPECT_EQ(RowChars(1, 17), "Runtime error 101");
}

}  // namespace
