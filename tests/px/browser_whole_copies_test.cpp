// Copies and moves of the user's own files through the real PX, headless on
// a host path (and with --root, where the DOS program's rules hold): files
// of 4 GiB and more arrive whole, permissions travel with the file, a move
// within one file system is a rename and across file systems a copy, a
// full disk takes nothing, a signal in the middle leaves nothing behind,
// and whatever was not made is told on standard error when PX ends.
//
// A second, a full and a read-only file system are tmpfs mounts of the
// test's own (tests/px/private_mounts.h); those cases skip where the test
// may not mount.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/px/browser_run.h"
#include "tests/px/private_mounts.h"
#include "tests/px/px_run.h"

namespace browser_test {
namespace {

constexpr uint64_t kHugeSize = (uint64_t{1} << 32) + 4096;
constexpr uint64_t kMarkerAt = (uint64_t{1} << 32) + 100;
constexpr const char* kMarker = "PAST-FOUR-GIGABYTES";

struct Ended {
    int status = -1;
    std::vector<std::string> errors;  // the lines of standard error
};

mode_t Umask() {
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

struct stat StatOf(const fs::path& path) {
    struct stat info {};
    lstat(path.c_str(), &info);
    return info;
}

// Every entry of a folder, hidden ones included.
std::set<std::string> Entries(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

std::string ReadAt(const fs::path& path, uint64_t offset, size_t count) {
    std::string bytes(count, '\0');
    const int file = open(path.c_str(), O_RDONLY);
    const ssize_t got = file < 0 ? -1 : pread(file, bytes.data(), count, static_cast<off_t>(offset));
    if (file >= 0) close(file);
    bytes.resize(got < 0 ? 0 : static_cast<size_t>(got));
    return bytes;
}

void Write(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

class WholeCopies : public testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(art);
        fs::create_directories(out);
    }

    // PX headless on the art folder (drive C:) with the keys, then Escape;
    // --drive D= gives it a target.
    Ended Px(const std::string& keys, const std::vector<std::string>& options = {}, const std::string& mask = "*.*") {
        std::vector<std::string> argv = {pxtest::kPxBinary, "--headless", "--clock", kClock};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--keys", keys + " Esc", art.string(), mask});
        return Finish(argv);
    }
    // The same with --root: drive C: is the test's folder, the files are in
    // C:\ART, C:\OUT is a target.
    Ended PxRoot(const std::string& keys, const std::vector<std::string>& options = {}) {
        std::vector<std::string> argv = {pxtest::kPxBinary, "--headless", "--clock", kClock, "--root", dir.string()};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--keys", keys + " Esc", "--", "ART\\*.*"});
        return Finish(argv);
    }
    Ended Finish(const std::vector<std::string>& argv) {
        Ended ended;
        const fs::path errors = dir / "errors.txt";
        ended.status = pxtest::RunProgram(argv, errors);
        std::ifstream in(errors);
        for (std::string line; std::getline(in, line);) ended.errors.push_back(line);
        return ended;
    }
    Screen Snap() const { return Screen{pxtest::ReadFile(dir / "view.bin")}; }
    // The place of a second file system, mounted by a case.
    fs::path Elsewhere(const std::string& name) const { return dir / "mnt" / name; }

    pxtest::TempDir temp{"px_whole_copies_"};
    fs::path dir = temp.Path();
    fs::path art = dir / "art";
    fs::path out = dir / "out";
};

// How a case moves a file there: a copy or a move to the folder OUT on the
// art's file system, with a host path (D:) or with --root (C:\OUT), or to a
// file system of its own (a tmpfs as D:).
enum class Way { Copy, Move, RootCopy, RootMove, MoveAcross };

struct WayCase {
    Way way;
    const char* what;
};
constexpr WayCase kWays[] = {
    {Way::Copy, "copy"},
    {Way::Move, "move within one file system"},
    {Way::RootCopy, "copy with --root"},
    {Way::RootMove, "move with --root"},
    {Way::MoveAcross, "move to another file system"},
};

bool Moves(Way way) { return way == Way::Move || way == Way::RootMove || way == Way::MoveAcross; }

class Ways : public WholeCopies {
protected:
    // Carries out the keys' selection the case's way; the target folder, or
    // an empty path when the case needs a mount it cannot have.
    fs::path Carry(Way way, const std::string& selection, Ended& ended) {
        const std::string key = Moves(way) ? "Alt-M" : "Alt-C";
        switch (way) {
        case Way::Copy:
        case Way::Move:
            ended = Px(selection + " " + key + " \"d:\\\" Enter", {"--drive", "D=" + out.string()});
            return out;
        case Way::RootCopy:
        case Way::RootMove:
            ended = PxRoot(selection + " " + key + " \"c:\\out\" Enter");
            return out;
        case Way::MoveAcross:
            across = std::make_unique<pxtest::TmpfsMount>(Elsewhere("across"), "16m");
            if (!across->Mounted()) return {};
            ended = Px(selection + " " + key + " \"d:\\\" Enter", {"--drive", "D=" + across->Path().string()});
            return across->Path();
        }
        return {};
    }
    std::unique_ptr<pxtest::TmpfsMount> across;
};

// A sparse file of 4 GiB + 4 KiB with a marker past 4 GiB: every way takes
// it whole, marker and all, and its holes stay holes (nothing near 4 GiB is
// written).
TEST_F(Ways, FilesOfFourGigabytesAndMoreArriveWhole) {
    int done = 0;
    for (const WayCase& c : kWays) {
        SCOPED_TRACE(c.what);
        const fs::path huge = art / "HUGE.BIN";
        {
            std::ofstream(huge, std::ios::binary) << "start";
        }
        fs::resize_file(huge, kHugeSize);
        {
            std::fstream file(huge, std::ios::binary | std::ios::in | std::ios::out);
            file.seekp(static_cast<std::streamoff>(kMarkerAt));
            file << kMarker;
        }
        // Only where holes are files' own and can be found: elsewhere a copy
        // would write every byte of them.
        const int probe = open(huge.c_str(), O_RDONLY);
        const off_t hole = lseek(probe, 0, SEEK_HOLE);
        close(probe);
        if (StatOf(huge).st_blocks * 512 > (1 << 20) || hole < 0 || static_cast<uint64_t>(hole) >= kMarkerAt)
            GTEST_SKIP() << "no sparse files with holes to find here";
        Ended ended;
        const fs::path target = Carry(c.way, "", ended);
        if (target.empty()) continue;
        ++done;
        EXPECT_EQ(ended.status, 0);
        const fs::path arrived = target / "HUGE.BIN";
        ASSERT_TRUE(fs::exists(arrived));
        EXPECT_EQ(fs::file_size(arrived), kHugeSize);
        EXPECT_EQ(ReadAt(arrived, 0, 5), "start");
        EXPECT_EQ(ReadAt(arrived, kMarkerAt, std::string(kMarker).size()), kMarker);
        EXPECT_LT(StatOf(arrived).st_blocks * 512, 1 << 20);
        EXPECT_EQ(fs::exists(huge), !Moves(c.way));
        fs::remove(huge);
        fs::remove(arrived);
        across.reset();
    }
    EXPECT_EQ(done, pxtest::PrivateMountsPossible() ? 5 : 4);
}

// Private files stay private: a copy has the source's permission bits, the
// umask applied; a rename keeps them as they are. With --root a read-only
// file is not deleted by a move (DOS refuses), so its copy is all it makes.
TEST_F(Ways, PermissionsTravelWithTheFile) {
    const mode_t mask = Umask();
    const mode_t modes[] = {0444, 0600, 0640, 0755};
    for (const WayCase& c : kWays) {
        SCOPED_TRACE(c.what);
        for (mode_t mode : modes) {
            char name[16];
            std::snprintf(name, sizeof name, "M%o.BIN", static_cast<unsigned>(mode));
            Write(art / name, name);
            chmod((art / name).c_str(), mode);
        }
        Ended ended;
        const fs::path target = Carry(c.way, "Space Space Space Space", ended);
        if (target.empty()) continue;
        EXPECT_EQ(ended.status, 0);
        for (mode_t mode : modes) {
            char name[16];
            std::snprintf(name, sizeof name, "M%o.BIN", static_cast<unsigned>(mode));
            SCOPED_TRACE(name);
            ASSERT_TRUE(fs::exists(target / name));
            const mode_t expected = c.way == Way::Move ? mode : mode & ~mask;
            EXPECT_EQ(StatOf(target / name).st_mode & 07777, expected);
            const bool kept = !Moves(c.way) || (c.way == Way::RootMove && mode == 0444);
            EXPECT_EQ(fs::exists(art / name), kept);
            fs::remove(art / name);
            fs::remove(target / name);
        }
        across.reset();
    }
}

// A move within one file system is a rename: the same inode, the same
// times to the nanosecond, and no free space needed. Across file systems it
// is a copy that keeps the time; a copy takes the time of its making.
TEST_F(WholeCopies, AMoveWithinOneFileSystemIsARename) {
    const struct timespec when[2] = {{981173045, 123456789}, {981173045, 123456789}};  // 2001-02-03
    auto lay = [&](const std::string& name) {
        Write(art / name, std::string(100000, 'r'));
        utimensat(AT_FDCWD, (art / name).c_str(), when, 0);
        return StatOf(art / name);
    };
    const struct stat before = lay("R.BIN");
    EXPECT_EQ(Px("Alt-M \"d:\\\" Enter", {"--drive", "D=" + out.string(), "--disk-free", "0"}).status, 0);
    const struct stat renamed = StatOf(out / "R.BIN");
    EXPECT_FALSE(fs::exists(art / "R.BIN"));
    EXPECT_EQ(renamed.st_ino, before.st_ino);
    EXPECT_EQ(renamed.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(renamed.st_mtim.tv_nsec, before.st_mtim.tv_nsec);

    lay("C.BIN");
    EXPECT_EQ(Px("Alt-C \"d:\\\" Enter", {"--drive", "D=" + out.string()}).status, 0);
    struct tm clock {};
    strptime(kClock, "%Y-%m-%d %H:%M:%S", &clock);
    EXPECT_NEAR(static_cast<double>(StatOf(out / "C.BIN").st_mtim.tv_sec), static_cast<double>(timegm(&clock)), 60);
    EXPECT_NE(StatOf(out / "C.BIN").st_ino, StatOf(art / "C.BIN").st_ino);
    fs::remove(art / "C.BIN");

    pxtest::TmpfsMount across(Elsewhere("across"), "1m");
    if (!across.Mounted()) GTEST_SKIP() << "no mounts of the test's own here";
    lay("X.BIN");
    EXPECT_EQ(Px("Alt-M \"d:\\\" Enter", {"--drive", "D=" + across.Path().string()}).status, 0);
    EXPECT_FALSE(fs::exists(art / "X.BIN"));
    EXPECT_TRUE(pxtest::ReadFile(across.Path() / "X.BIN") == std::string(100000, 'r'));
    EXPECT_EQ(StatOf(across.Path() / "X.BIN").st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(StatOf(across.Path() / "X.BIN").st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

// --disk-free limits the user's drives: a viewing with a host path keeps
// its scrollback on the run's scratch drive whatever is left there, while
// with --root the scratch file is the user's and a full drive stops it.
TEST_F(WholeCopies, DiskFreeLimitsTheUsersDrivesOnly) {
    std::string piece;
    for (int line = 1; line <= 200; ++line) piece += "line " + std::to_string(line) + " of the piece\r\n";
    Write(art / "ART.ANS", piece);
    const std::string snap = (dir / "view.bin").string();
    EXPECT_EQ(Px("Enter wait:6000 Home wait:300 snap:" + snap + " Esc", {"--disk-free", "0"}).status, 0);
    EXPECT_EQ(Snap().Field(1, 1, 30), "line 1 of the piece");
    EXPECT_EQ(PxRoot("Enter wait:6000 Esc", {"--disk-free", "0"}).status, 101);
}

// A full disk takes nothing: at 0 and at 8 KB free a copy or a move of a
// larger file leaves no file on it, under any name, and the source stays;
// a copy that fits is made. A viewing with --root, whose scratch file is
// written there, ends with Runtime error 101 (a short write); a viewing
// with a host path keeps its scratch file in memory and shows the piece.
TEST_F(WholeCopies, AFullDiskTakesNothing) {
    std::string piece;
    for (int line = 1; line <= 200; ++line) piece += "line " + std::to_string(line) + " of the piece\r\n";
    for (const uint64_t left : {uint64_t{0}, uint64_t{8192}}) {
        SCOPED_TRACE(left);
        pxtest::TmpfsMount full(Elsewhere("full"), "256k");
        if (!full.Mounted()) GTEST_SKIP() << "no mounts of the test's own here";
        Write(full.Path() / "ART.ANS", piece);
        ASSERT_TRUE(full.FillLeaving(left));
        const std::set<std::string> before = Entries(full.Path());
        Write(art / "BIG.BIN", std::string(16384, 'b'));
        const std::vector<std::string> drive = {"--drive", "D=" + full.Path().string()};
        const Ended copied = Px("Alt-C \"d:\\\" Enter", drive);
        const Ended moved = Px("Alt-M \"d:\\\" Enter", drive);
        for (const Ended& ended : {copied, moved}) {
            EXPECT_EQ(ended.status, 0);
            ASSERT_EQ(ended.errors.size(), 1u);
            EXPECT_TRUE(ended.errors[0].ends_with(": no space left on device")) << ended.errors[0];
        }
        EXPECT_EQ(Entries(full.Path()), before);
        EXPECT_EQ(fs::file_size(art / "BIG.BIN"), 16384u);
        fs::remove(art / "BIG.BIN");
        if (left > 0) {
            Write(art / "SMALL.BIN", std::string(4096, 's'));
            EXPECT_EQ(Px("Alt-C \"d:\\\" Enter", drive).errors, std::vector<std::string>{});
            EXPECT_EQ(fs::file_size(full.Path() / "SMALL.BIN"), 4096u);
            fs::remove(art / "SMALL.BIN");
        }

        const std::vector<std::string> root = {pxtest::kPxBinary, "--headless", "--clock", kClock,
                                               "--root", full.Path().string(), "--keys", "Enter wait:6000 Esc Esc",
                                               "--", "*.ANS"};
        EXPECT_EQ(Finish(root).status, 101);
        const std::string snap = (dir / "view.bin").string();
        const std::vector<std::string> hostPath = {pxtest::kPxBinary, "--headless", "--clock", kClock, "--keys",
                                                   "wait:6000 Home wait:300 snap:" + snap + " Esc Esc",
                                                   (full.Path() / "ART.ANS").string()};
        EXPECT_EQ(Finish(hostPath).status, 0);
        EXPECT_EQ(Snap().Field(1, 1, 30), "line 1 of the piece");
    }
}

// What a copy, move or delete did not make is told on standard error when
// PX ends, one line a file up to five and then a count by reason; the exit
// status is a success's, and with --root nothing is told.
struct NoteCase {
    std::string what;
    std::vector<std::pair<std::string, std::string>> files;  // "art/..." or "out/...", content
    std::string keys;
    std::vector<std::string> options;
    std::vector<std::string> told;  // {art} and {out} stand for the folders
};

std::vector<std::string> Filled(const std::vector<std::string>& lines, const fs::path& art, const fs::path& out) {
    std::vector<std::string> result;
    for (std::string line : lines) {
        for (const auto& [name, path] : {std::pair{"{art}", art}, std::pair{"{out}", out}}) {
            for (size_t at; (at = line.find(name)) != std::string::npos;) line.replace(at, 5, path.string());
        }
        result.push_back("px: " + line);
    }
    return result;
}

std::vector<std::pair<std::string, std::string>> Numbered(int count, bool taken) {
    std::vector<std::pair<std::string, std::string>> files;
    for (int i = 1; i <= count; ++i) {
        files.push_back({"art/F" + std::to_string(i) + ".ANS", "new"});
        if (taken) files.push_back({"out/F" + std::to_string(i) + ".ANS", "old"});
    }
    return files;
}

const std::vector<NoteCase> kNoteCases = [] {
    std::vector<NoteCase> cases = {
        {"a copy onto a name that is taken",
         {{"art/B.ANS", "b"}, {"out/B.ANS", "old"}},
         "Alt-C \"d:\\\" Enter",
         {},
         {"\"{art}/B.ANS\" was not copied to \"{out}\": the target exists"}},
        {"a move onto a name taken in another case",
         {{"art/B.ANS", "b"}, {"out/b.ans", "old"}},
         "Alt-M \"d:\\\" Enter",
         {},
         {"\"{art}/B.ANS\" was not moved to \"{out}\": the target exists"}},
        {"a folder that is not there",
         {{"art/B.ANS", "b"}},
         "Alt-C \"c:\\nowhere\" Enter",
         {},
         {"\"{art}/B.ANS\" was not copied to \"C:\\NOWHERE\\\": no such folder"}},
        {"the run's scratch drive",
         {{"art/B.ANS", "b"}},
         "Alt-M \"z:\\\" Enter",
         {},
         {"\"{art}/B.ANS\" was not moved to \"Z:\\\": the run's scratch drive keeps no files"}},
        {"a read-only file is not deleted, the others are",
         {{"art/A.ANS", "a"}, {"art/R.ANS", "r"}},
         "Space Space Alt-D",
         {},
         {"\"{art}/R.ANS\" was not deleted: the file is read-only"}},
        {"a name with control characters is shown without them",
         {{"art/ctl\x01\x1b[2J.ans", "c"}, {"out/ctl\x01\x1b[2J.ans", "old"}},
         "Alt-C \"d:\\\" Enter",
         {},
         {"\"{art}/ctl??[2J.ans\" was not copied to \"{out}\": the target exists"}},
        {"what was made is not told",
         {{"art/A.ANS", "a"}, {"art/B.ANS", "b"}, {"art/C.ANS", "c"}, {"out/B.ANS", "old"}},
         "Space Space Space Alt-M \"d:\\\" Enter",
         {},
         {"\"{art}/B.ANS\" was not moved to \"{out}\": the target exists"}},
        {"with --root nothing is told", {{"art/B.ANS", "b"}, {"out/B.ANS", "old"}}, "root", {}, {}},
    };
    std::vector<std::string> five;
    for (int i = 1; i <= 5; ++i)
        five.push_back("\"{art}/F" + std::to_string(i) + ".ANS\" was not copied to \"{out}\": the target exists");
    std::vector<std::string> seven = five;
    seven.push_back("\"{art}/F6.ANS\" was not copied to \"{out}\": the target exists");
    seven.push_back("\"{art}/F7.ANS\" was not copied to \"{out}\": the target exists");
    five.push_back("7 of 8 tagged files were not copied: 7 as \"the target exists\" (--all-notes lists every one)");
    std::vector<std::pair<std::string, std::string>> files = Numbered(7, true);
    files.push_back({"art/F8.ANS", "new"});
    const std::string tagAll = "Space Space Space Space Space Space Space Space Alt-C \"d:\\\" Enter";
    cases.push_back({"seven not copied: five lines and a count", files, tagAll, {}, five});
    cases.push_back({"seven not copied with --all-notes", files, tagAll, {"--all-notes"}, seven});
    return cases;
}();

TEST_F(WholeCopies, WhatWasNotMadeIsToldWhenPxEnds) {
    const fs::path top = dir;
    int layout = 0;
    for (const NoteCase& c : kNoteCases) {
        SCOPED_TRACE(c.what);
        dir = top / ("layout" + std::to_string(++layout));
        art = dir / "art";
        out = dir / "out";
        SetUp();
        for (const auto& [name, content] : c.files) Write(dir / name, content);
        if (fs::exists(art / "R.ANS")) chmod((art / "R.ANS").c_str(), 0444);
        std::vector<std::string> options = {"--drive", "D=" + out.string()};
        options.insert(options.end(), c.options.begin(), c.options.end());
        const Ended ended = c.keys == "root" ? PxRoot("Alt-C \"c:\\out\" Enter") : Px(c.keys, options);
        EXPECT_EQ(ended.status, 0);
        EXPECT_EQ(ended.errors, Filled(c.told, art, out));
    }
}

// A source on a read-only file system: a move becomes a copy, and says so;
// a copy onto it is not made.
TEST_F(WholeCopies, AReadOnlyFileSystemIsTold) {
    pxtest::TmpfsMount readOnly(Elsewhere("ro"), "1m");
    if (!readOnly.Mounted()) GTEST_SKIP() << "no mounts of the test's own here";
    Write(readOnly.Path() / "B.ANS", "b");
    ASSERT_TRUE(readOnly.MakeReadOnly());
    art = readOnly.Path();
    const Ended moved = Px("Alt-M \"d:\\\" Enter", {"--drive", "D=" + out.string()});
    EXPECT_EQ(moved.status, 0);
    EXPECT_EQ(moved.errors, std::vector<std::string>{"px: \"" + (art / "B.ANS").string() + "\" was not moved to \"" +
                                                     out.string() + "\": copied, but the source stays (read-only file system)"});
    EXPECT_EQ(pxtest::ReadFile(out / "B.ANS"), "b");
    EXPECT_TRUE(fs::exists(art / "B.ANS"));

    Write(dir / "more/C.ANS", "c");
    art = dir / "more";
    const Ended copied = Px("Alt-C \"d:\\\" Enter", {"--drive", "D=" + readOnly.Path().string()});
    EXPECT_EQ(copied.errors, std::vector<std::string>{"px: \"" + (art / "C.ANS").string() + "\" was not copied to \"" +
                                                      readOnly.Path().string() + "\": read-only file system"});
    EXPECT_EQ(Entries(readOnly.Path()), std::set<std::string>{"B.ANS"});
}

// Whether a running PX has the copy's pending file open: a file in the
// target folder without a name ("#inode (deleted)") or under a hidden one.
bool CopyUnderWay(pid_t child, const fs::path& target) {
    std::error_code error;
    const std::string inside = target.string() + "/";
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(child) + "/fd", error)) {
        const std::string link = fs::read_symlink(entry.path(), error).string();
        if (link.starts_with(inside) &&
            (link.find(" (deleted)") != std::string::npos || link.find("/.pembrix-copy-") != std::string::npos))
            return true;
    }
    return false;
}

// SIGTERM, SIGINT and SIGHUP while a large file is being copied (with a
// host path and with --root) or moved to another file system: PX ends with
// the signal's status, nothing bears the target's name, no file of the
// copy's stays, and the source is whole. A copy that was whole before the
// signal came is tried again with the next one.
TEST_F(WholeCopies, ASignalInTheMiddleLeavesNothingBehind) {
    pxtest::TmpfsMount here(Elsewhere("here"), "512m");
    pxtest::TmpfsMount there(Elsewhere("there"), "256m");
    if (!here.Mounted() || !there.Mounted()) GTEST_SKIP() << "no mounts of the test's own here";
    const fs::path source = here.Path() / "ART/BIG.BIN";
    constexpr size_t kBlocks = 192;
    std::string block(1 << 20, '\0');
    for (size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('A' + i % 61);
    auto lay = [&] {
        fs::create_directories(source.parent_path());
        std::ofstream file(source, std::ios::binary);
        for (size_t i = 0; i < kBlocks; ++i) file << block;
    };
    lay();
    fs::create_directories(here.Path() / "OUT");
    struct Operation {
        const char* what;
        std::vector<std::string> argv;
        fs::path target;
    };
    const std::vector<std::string> headless = {pxtest::kPxBinary, "--headless", "--clock", kClock};
    auto with = [&](std::vector<std::string> words) {
        std::vector<std::string> argv = headless;
        argv.insert(argv.end(), words.begin(), words.end());
        return argv;
    };
    const Operation operations[] = {
        {"a copy",
         with({"--drive", "D=" + (here.Path() / "OUT").string(), "--keys", "Alt-C \"d:\\\" Enter Esc",
               source.parent_path().string(), "*.*"}),
         here.Path() / "OUT"},
        {"a move to another file system",
         with({"--drive", "D=" + there.Path().string(), "--keys", "Alt-M \"d:\\\" Enter Esc",
               source.parent_path().string(), "*.*"}),
         there.Path()},
        {"a copy with --root",
         with({"--root", here.Path().string(), "--keys", "Alt-C \"c:\\out\" Enter Esc", "--", "ART\\*.*"}),
         here.Path() / "OUT"},
    };
    for (const Operation& operation : operations) {
        for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
            SCOPED_TRACE(std::string(operation.what) + ", signal " + std::to_string(signal));
            bool caught = false;
            for (int attempt = 0; attempt < 4 && !caught; ++attempt) {
                const pid_t child = pxtest::StartProgram(operation.argv);
                ASSERT_GT(child, 0);
                const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (!CopyUnderWay(child, operation.target) && std::chrono::steady_clock::now() < end &&
                       waitpid(child, nullptr, WNOHANG) == 0) {
                }
                kill(child, signal);
                int status = 0;
                waitpid(child, &status, 0);
                const fs::path arrived = operation.target / "BIG.BIN";
                if (fs::exists(arrived)) {
                    // Whole before the signal came: it must be whole indeed.
                    EXPECT_EQ(fs::file_size(arrived), kBlocks * block.size());
                    fs::remove(arrived);
                    if (!fs::exists(source)) lay();
                    continue;
                }
                caught = true;
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal) << status;
                EXPECT_EQ(Entries(operation.target), std::set<std::string>{});
                ASSERT_TRUE(fs::exists(source));
                EXPECT_EQ(fs::file_size(source), kBlocks * block.size());
                EXPECT_TRUE(ReadAt(source, (kBlocks - 1) * block.size(), block.size()) == block);
            }
            EXPECT_TRUE(caught) << "the copy was never caught in the middle";
        }
    }
}

}  // namespace
}  // namespace browser_test
