// What a later run of px --export of a collection trusts, and what its
// index says: pieces kept or drawn again by their content, runs stopped by a
// signal taken up where they stopped, names kept whole, pieces cut short, a
// disk that fails, --prune, and the same piece in many places drawn once.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "tests/host/archive_zip.h"
#include "tests/px/collection_run.h"

namespace pxtest {
namespace {

// Three pieces in a folder and beneath it, and a pack of two.
struct Small {
    explicit Small(const fs::path& root) : in(root / "in") {
        Write(in / "a.ans", Art(20, 1));
        Write(in / "b.ans", Art(30, 2));
        Write(in / "deep" / "c.asc", Art(5, 3));
        EXPECT_TRUE(archive_test::WriteZip(in / "pack.zip", {{"ONE.ANS", Art(12, 4)}, {"TWO.ANS", Art(8, 5)}}));
    }
    fs::path in;
};

const std::set<std::string> kSmallPictures = {"in/a.ans.png", "in/b.ans.png", "in/deep/c.asc.png",
                                              "in/pack.zip/ONE.ANS.png", "in/pack.zip/TWO.ANS.png"};

// Runs write while the file's modification time is kept, as rsync -a,
// cp -p, tar and unzip keep it.
void KeepingItsTime(const fs::path& file, const std::function<void()>& write) {
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0) << file;
    write();
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

// The line of the piece whose source (and member) these are.
std::string LineOf(const std::vector<std::string>& index, const std::string& source, const std::string& member = "null") {
    for (const std::string& line : index) {
        if (Field(line, "source") == source && Field(line, "member") == member) return line;
    }
    return {};
}

std::string SingleExport(const std::string& bytes, const fs::path& folder, const std::vector<std::string>& options = {}) {
    Write(folder / "single.ans", bytes);
    const fs::path picture = folder / "single.png";
    EXPECT_EQ(RunExport(folder / "single.ans", picture, folder / "single-err.txt", {}, options).exitCode, 0);
    return ReadFile(picture);
}

// Between two runs the collection or the output folder changes as a user
// or a mirror changes them. The second run draws again exactly the pieces
// whose pictures no longer show their bytes with its settings, and every
// line says what its picture is now.
TEST(CollectionIndex, ALaterRunDrawsAgainWhatChangedByContentAndKeepsTheRest) {
    struct Case {
        std::string what;
        std::function<void(const fs::path& in, const fs::path& out)> change;
        std::vector<std::string> options;  // of the second run
        std::set<std::string> redrawn;
    };
    const std::vector<Case> cases = {
        {"nothing changed", nullptr, {}, {}},
        {"other art, its time kept",
         [](const fs::path& in, const fs::path&) {
             KeepingItsTime(in / "a.ans", [&] { Write(in / "a.ans", Art(40, 9)); });
         },
         {},
         {"in/a.ans.png"}},
        {"other bytes of the same length, its time kept",
         [](const fs::path& in, const fs::path&) {
             ASSERT_EQ(Art(30, 7).size(), Art(30, 2).size());
             KeepingItsTime(in / "b.ans", [&] { Write(in / "b.ans", Art(30, 7)); });
         },
         {},
         {"in/b.ans.png"}},
        {"a new time, the same bytes",
         [](const fs::path& in, const fs::path&) {
             fs::last_write_time(in / "a.ans", fs::last_write_time(in / "a.ans") - std::chrono::hours(30));
         },
         {},
         {}},
        {"its pack made again with one member changed, its time kept",
         [](const fs::path& in, const fs::path&) {
             KeepingItsTime(in / "pack.zip", [&] {
                 EXPECT_TRUE(archive_test::WriteZip(in / "pack.zip", {{"ONE.ANS", Art(12, 4)}, {"TWO.ANS", Art(9, 6)}}));
             });
         },
         {},
         {"in/pack.zip/TWO.ANS.png"}},
        {"a picture removed",
         [](const fs::path&, const fs::path& out) { fs::remove(out / "in" / "deep" / "c.asc.png"); },
         {},
         {"in/deep/c.asc.png"}},
        {"a picture written over",
         [](const fs::path&, const fs::path& out) { Write(out / "in" / "a.ans.png", "not the picture"); },
         {},
         {"in/a.ans.png"}},
        {"other settings", nullptr, {"--nine-dot"}, kSmallPictures},
    };
    for (const Case& c : cases) {
        const TempDir temp("px-fresh-");
        const Small small(temp.Path());
        const fs::path out = temp.Path() / "out";
        const fs::path errors = temp.Path() / "err.txt";
        ASSERT_EQ(Export(errors, {"--jobs", "2", small.in.string(), out.string()}).exitCode, 0) << c.what;
        const auto before = Pictures(out);
        ASSERT_EQ(before.size(), kSmallPictures.size());
        const std::vector<std::string> firstIndex = Lines(out / "index.jsonl");
        if (c.change) c.change(small.in, out);

        std::vector<std::string> words = c.options;
        words.insert(words.end(), {"--jobs", "2", small.in.string(), out.string()});
        const CollectionRun run = Export(errors, words);
        ASSERT_EQ(run.exitCode, 0) << c.what << ": " << run.error;
        const auto after = Pictures(out);
        EXPECT_EQ(after.size(), kSmallPictures.size()) << c.what;
        const std::vector<std::string> redrawn = Redrawn(before, after);
        EXPECT_EQ(std::set<std::string>(redrawn.begin(), redrawn.end()), c.redrawn) << c.what;

        const std::vector<std::string> index = Lines(out / "index.jsonl");
        ASSERT_EQ(index.size(), kSmallPictures.size()) << c.what;
        if (c.what == "nothing changed") {
            EXPECT_EQ(index, firstIndex);
        }
        for (const std::string& line : index) {
            EXPECT_EQ(Field(line, "status"), "done") << c.what << ": " << line;
            Picture picture;
            ASSERT_TRUE(ReadPicture(out / Field(line, "picture"), picture)) << c.what << ": " << line;
            EXPECT_EQ(Field(line, "height"), std::to_string(picture.height)) << c.what << ": " << line;
            EXPECT_EQ(Field(line, "width"), std::to_string(picture.width)) << c.what << ": " << line;
        }
        // The pictures drawn again are the single export of the bytes there now.
        const std::vector<std::string> options =
            c.options.empty() ? std::vector<std::string>{} : std::vector<std::string>{"--nine-dot"};
        for (const char* piece : {"a.ans", "b.ans"}) {
            const std::string line = LineOf(index, std::string("in/") + piece);
            EXPECT_EQ(Field(line, "size"), std::to_string(fs::file_size(small.in / piece))) << c.what;
            EXPECT_EQ(ReadFile(out / "in" / (std::string(piece) + ".png")),
                      SingleExport(ReadFile(small.in / piece), temp.Path(), options))
                << c.what << ": " << piece;
        }
        const std::string two = LineOf(index, "in/pack.zip", "TWO.ANS");
        EXPECT_EQ(Field(two, "pack_size"), std::to_string(fs::file_size(small.in / "pack.zip"))) << c.what;
        // A line kept takes the piece's time as it is now.
        struct stat a {};
        ASSERT_EQ(stat((small.in / "a.ans").c_str(), &a), 0);
        EXPECT_EQ(Field(LineOf(index, "in/a.ans"), "mtime"), IndexTime(a.st_mtim)) << c.what;
        EXPECT_EQ(Field(LineOf(index, "in/a.ans"), "ctime"), IndexTime(a.st_ctim)) << c.what;
    }
}

// A piece is what its bytes say, whatever its name says: an XBin named
// .nfo, and a .xb that holds only text, are indexed as drawn, and a second
// run keeps both.
TEST(CollectionIndex, APieceIsIndexedAndKeptAsItsBytesSayWhateverItsName) {
    const TempDir temp("px-kind-");
    const fs::path in = temp.Path() / "in";
    // 4x2 cells in the default palette and font: "XBIN", EOF, width, height,
    // font height, no flags.
    std::string xbin = std::string("XBIN\x1A") + '\x04' + '\0' + '\x02' + '\0' + '\x10' + '\0';
    for (int i = 0; i < 8; ++i) xbin += std::string{static_cast<char>('A' + i), static_cast<char>(0x1F + i)};
    Write(in / "cells.nfo", xbin);
    Write(in / "text.xb", Art(3, 1));
    // A pack named as a piece is walked as the pack it is, in a folder and
    // named alone.
    ASSERT_TRUE(archive_test::WriteZip(in / "zipped.ans", {{"INSIDE.XB", xbin}}));
    const fs::path out = temp.Path() / "out";
    const fs::path errors = temp.Path() / "err.txt";
    ASSERT_EQ(Export(errors, {"--jobs", "1", in.string(), out.string()}).exitCode, 0) << ReadFile(errors);
    const std::vector<std::string> index = Lines(out / "index.jsonl");
    EXPECT_EQ(Field(LineOf(index, "in/cells.nfo"), "format"), "xbin");
    EXPECT_EQ(Field(LineOf(index, "in/text.xb"), "format"), "ansi");
    EXPECT_EQ(Field(LineOf(index, "in/zipped.ans", "INSIDE.XB"), "format"), "xbin");
    EXPECT_EQ(LineOf(index, "in/zipped.ans"), "");
    const auto before = Pictures(out);
    ASSERT_EQ(before.size(), 3u);
    ASSERT_EQ(Export(errors, {"--jobs", "1", in.string(), out.string()}).exitCode, 0) << ReadFile(errors);
    EXPECT_TRUE(Redrawn(before, Pictures(out)).empty());
    EXPECT_EQ(Lines(out / "index.jsonl"), index);

    const fs::path alone = temp.Path() / "alone";
    ASSERT_EQ(Export(errors, {(in / "zipped.ans").string(), alone.string()}).exitCode, 0) << ReadFile(errors);
    EXPECT_EQ(Field(LineOf(Lines(alone / "index.jsonl"), "zipped.ans", "INSIDE.XB"), "status"), "done");
    EXPECT_TRUE(fs::exists(alone / "zipped.ans" / "INSIDE.XB.png"));
}

// A run stopped by a signal at some point of its work keeps every picture
// it finished: the next run draws only the rest, and its index lists every
// piece. SIGINT and SIGTERM go to the first process, which stops its
// workers; SIGKILL to every process of the run at once, which cleans
// nothing up. Shards side by side keep their own.
TEST(CollectionIndex, ARunStoppedAnyHowIsTakenUpWhereItStopped) {
    struct Case {
        int signal;
        int picturesFirst;  // there when the signal comes
        int shards;
    };
    constexpr int kPieces = 12;
    const std::vector<Case> cases = {
        {SIGINT, 1, 1}, {SIGTERM, 6, 1}, {SIGKILL, 6, 1}, {SIGKILL, 10, 1}, {SIGKILL, 6, 2},
    };
    for (const Case& c : cases) {
        const std::string what = strsignal(c.signal) + std::string(" after ") + std::to_string(c.picturesFirst) +
                                 " pictures, " + std::to_string(c.shards) + " shard(s)";
        const TempDir temp("px-stopped-");
        const fs::path in = temp.Path() / "in";
        LongCollection(in, kPieces);
        const fs::path out = temp.Path() / "out";
        const fs::path scratch = temp.Path() / "tmp";
        fs::create_directories(scratch);
        auto words = [&](int shard) {
            std::vector<std::string> words = {"--jobs", "2", in.string(), out.string()};
            if (c.shards > 1) words.insert(words.begin(), {"--shard", std::to_string(shard) + "/" + std::to_string(c.shards)});
            return words;
        };
        std::vector<pid_t> runs;
        for (int shard = 1; shard <= c.shards; ++shard) {
            runs.push_back(StartExport(words(shard), scratch, temp.Path() / ("err" + std::to_string(shard) + ".txt")));
            ASSERT_GT(runs.back(), 0);
        }
        EXPECT_TRUE(WaitUntil([&] { return static_cast<int>(Pictures(out).size()) >= c.picturesFirst; })) << what;
        if (c.signal == SIGINT) {
            // One run at a time writes an index.
            const CollectionRun second = Export(temp.Path() / "second.txt", words(1));
            EXPECT_EQ(second.exitCode, 1) << what;
            EXPECT_NE(second.error.find("is being written by another px --export"), std::string::npos) << second.error;
        }
        for (const pid_t run : runs) kill(c.signal == SIGKILL ? -run : run, c.signal);
        for (const pid_t run : runs) {
            int status = 0;
            waitpid(run, &status, 0);
            if (c.signal != SIGKILL) {
                EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + c.signal) << what;
            }
        }
        // The workers end with their first process.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ExpectNoPartialPicture(out, what);
        const auto finished = Pictures(out);
        EXPECT_LT(finished.size(), static_cast<std::size_t>(kPieces)) << what << ": the run ended before it was stopped";
        for (const auto& entry : fs::directory_iterator(out)) {
            EXPECT_FALSE(entry.path().filename().string().starts_with("index")) << what << ": " << entry.path();
        }
        if (c.signal != SIGKILL) {
            EXPECT_TRUE(fs::is_empty(scratch)) << what;
            for (const auto& entry : fs::recursive_directory_iterator(out)) {
                EXPECT_FALSE(IsPartial(entry.path().filename().string())) << what << ": " << entry.path();
            }
        }

        std::vector<std::string> index;
        for (int shard = 1; shard <= c.shards; ++shard) {
            const CollectionRun again = Export(temp.Path() / "again.txt", words(shard));
            EXPECT_EQ(again.exitCode, 0) << what << ": " << again.error;
            const std::string name =
                c.shards == 1 ? "index.jsonl" : "index-" + std::to_string(shard) + "-of-" + std::to_string(c.shards) + ".jsonl";
            for (const std::string& line : Lines(out / name)) index.push_back(line);
        }
        EXPECT_EQ(Redrawn(finished, Pictures(out)), std::vector<std::string>{}) << what;
        EXPECT_EQ(Pictures(out).size(), static_cast<std::size_t>(kPieces)) << what;
        EXPECT_EQ(index.size(), static_cast<std::size_t>(kPieces)) << what;
        for (const std::string& line : index) EXPECT_EQ(Field(line, "status"), "done") << what << ": " << line;
        ExpectNoPartialPicture(out, what);
        for (const auto& entry : fs::recursive_directory_iterator(out)) {
            const std::string name = entry.path().filename().string();
            EXPECT_FALSE(IsPartial(name) || name.ends_with(".journal")) << what << ": " << entry.path();
        }
    }
}

// Every piece has its picture or a failed line with its reason, whatever
// its name; the index gives each name's bytes back, and no two pieces share
// one identity.
TEST(CollectionIndex, EveryNameIsKeptWholeAndNothingIsLeftOutInSilence) {
    const TempDir temp("px-names-");
    const fs::path in = temp.Path() / "in";
    const std::string art = Art(2, 1);
    Write(in / "bad\xff.ans", Art(2, 2));
    Write(in / "bad\xfe.ans", Art(2, 3));
    fs::create_symlink(temp.Path() / "nowhere.ans", in / "gone.ans");
    ASSERT_EQ(mkfifo((in / "pipe.ans").c_str(), 0644), 0);
    auto named = [](std::size_t bytes) { return std::string(bytes - 4, 'n') + ".ans"; };
    const std::string deep = "dir/" + std::string(300, 'd') + "/x.ans";
    const std::string cp437 = "\x82t\x82.ANS";
    ASSERT_TRUE(archive_test::WriteZip(in / "pack.zip", {{named(255), Art(3, 4)}, {named(256), Art(3, 5)},
                                                         {named(1000), Art(3, 6)}, {deep, Art(3, 7)},
                                                         {cp437, art, false, false, true}}));
    const fs::path out = temp.Path() / "out";
    const CollectionRun run = Export(temp.Path() / "err.txt", {in.string(), out.string()});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.error.find("2 of 9 pieces failed"), std::string::npos) << run.error;

    // By the bytes of source and member.
    std::map<std::pair<std::string, std::string>, std::string> pieces;
    for (const std::string& line : Lines(out / "index.jsonl")) {
        const std::string source = Field(line, "source_bytes") == "<none>" ? Field(line, "source") : FromPercent(Field(line, "source_bytes"));
        const std::string member = Field(line, "member_bytes") == "<none>" ? Field(line, "member") : FromPercent(Field(line, "member_bytes"));
        const std::string status = Field(line, "status") == "done" ? "done" : "failed: " + Field(line, "reason");
        EXPECT_TRUE(pieces.emplace(std::pair{source, member}, status).second) << "two lines for one piece: " << line;
        if (status != "done") continue;
        const fs::path picture = out / Field(line, "picture");
        EXPECT_TRUE(fs::is_regular_file(picture)) << line;
        for (const fs::path& part : fs::relative(picture, out)) EXPECT_LE(part.string().size(), 255u) << picture;
    }
    const std::map<std::pair<std::string, std::string>, std::string> expected = {
        {{"in/bad\xfe.ans", "null"}, "done"},
        {{"in/bad\xff.ans", "null"}, "done"},
        {{"in/gone.ans", "null"}, "failed: it cannot be read (No such file or directory)"},
        {{"in/pack.zip", named(255)}, "done"},
        {{"in/pack.zip", named(256)}, "done"},
        {{"in/pack.zip", named(1000)}, "done"},
        {{"in/pack.zip", deep}, "done"},
        {{"in/pack.zip", cp437}, "done"},
        {{"in/pipe.ans", "null"}, "failed: it is not a regular file"},
    };
    EXPECT_EQ(pieces, expected);
    // The text of a name that is no UTF-8: as it reads, the bytes aside.
    const std::string index = ReadFile(out / "index.jsonl");
    EXPECT_NE(index.find("\"source\":\"in/bad\xEF\xBF\xBD.ans\",\"source_bytes\":\"in/bad%FF.ans\""), std::string::npos);
    EXPECT_NE(index.find("\"member\":\"\xC3\xA9t\xC3\xA9.ANS\",\"member_bytes\":\"%82t%82.ANS\""), std::string::npos);
    // A second run reads those lines back and keeps every picture.
    const auto before = Pictures(out);
    EXPECT_EQ(Export(temp.Path() / "err.txt", {in.string(), out.string()}).exitCode, 1);
    EXPECT_EQ(Redrawn(before, Pictures(out)), std::vector<std::string>{});
    EXPECT_EQ(ReadFile(out / "index.jsonl"), index);
}

// The longest picture holds 63,999 lines: a longer piece is drawn that far
// and its line says where it stops; the summary counts it, and it is done.
TEST(CollectionIndex, APieceDrawnInPartSaysWhereItStops) {
    const TempDir temp("px-cut-");
    const fs::path in = temp.Path() / "in";
    for (const int lines : {63999, 64000, 70000}) {
        std::string art;
        for (int line = 0; line < lines; ++line) art += "line " + std::to_string(line) + "\r\n";
        Write(in / (std::to_string(lines) + ".ans"), art);
    }
    const fs::path out = temp.Path() / "out";
    const CollectionRun run = Export(temp.Path() / "err.txt", {"--jobs", "3", in.string(), out.string()});
    EXPECT_EQ(run.exitCode, 0) << run.error;
    EXPECT_NE(run.error.find("2 of 3 pieces were drawn only in part"), std::string::npos) << run.error;
    const std::vector<std::string> index = Lines(out / "index.jsonl");
    ASSERT_EQ(index.size(), 3u);
    const std::map<std::string, std::string> cut = {
        {"in/63999.ans", "null"}, {"in/64000.ans", "{\"after_line\":63999"}, {"in/70000.ans", "{\"after_line\":63999"}};
    for (const std::string& line : index) {
        EXPECT_EQ(Field(line, "lines"), "63999") << line.substr(0, 60);
        EXPECT_EQ(Field(line, "height"), std::to_string(63999 * 16));
        EXPECT_EQ(Field(line, "cut"), cut.at(Field(line, "source")));
    }
}

// The output folder on a full disk and beneath a read-only one: each run
// says what it could not write with the system's reason, and the last
// whole index stays. Run in a mount namespace of its own, where a small
// file system can be made.
TEST(CollectionIndex, AFailingDiskGivesItsReasonAndLeavesTheLastWholeIndex) {
    const std::string unshare = geteuid() == 0 ? "unshare -m" : "unshare -r -m";
    if (std::system((unshare + " sh -c 'mount -t tmpfs none /mnt' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "no mount namespace to make a file system in";
    const TempDir temp("px-disk-");
    const Small small(temp.Path());
    const fs::path t = temp.Path();
    fs::create_directories(t / "full");
    fs::create_directories(t / "ro");
    fs::create_directories(t / "tmp");
    const std::string px = std::string("TMPDIR=") + (t / "tmp").string() + " " + kPxBinary + " --export " +
                           small.in.string() + " ";
    auto step = [&](int n, const std::string& out) {
        const std::string k = std::to_string(n);
        return px + out + " 2>" + (t / ("err" + k)).string() + "; echo \\$? >" + (t / ("rc" + k)).string() + "; cp " +
               (t / "full/out/index.jsonl").string() + " " + (t / ("index" + k)).string() + " 2>/dev/null; ";
    };
    const std::string script =
        "mount -t tmpfs -o size=1m none " + (t / "full").string() + " && " +
        "mount -t tmpfs -o ro,size=64k none " + (t / "ro").string() + " || exit 9; " + step(1, (t / "full/out/").string()) +
        // The disk full to its last byte, and a piece that must be drawn again.
        "cat /dev/zero >" + (t / "full/filler").string() + " 2>/dev/null; " +
        "printf 'other art\\r\\n' >" + (small.in / "a.ans").string() + "; " + step(2, (t / "full/out/").string()) +
        "rm " + (t / "full/filler").string() + "; " + step(3, (t / "full/out/").string()) +
        step(4, (t / "ro/out/").string());
    ASSERT_EQ(std::system((unshare + " sh -c \"" + script + "\"").c_str()), 0) << script;
    auto text = [&](const std::string& name) { return ReadFile(t / name); };
    EXPECT_EQ(text("rc1"), "0\n") << text("err1");
    EXPECT_EQ(text("rc2"), "1\n") << text("err2");
    EXPECT_NE(text("err2").find("index.jsonl cannot be written (No space left on device)"), std::string::npos) << text("err2");
    EXPECT_EQ(text("index2"), text("index1"));
    EXPECT_EQ(text("rc3"), "0\n") << text("err3");
    const std::vector<std::string> first = Lines(t / "index1");
    const std::vector<std::string> third = Lines(t / "index3");
    ASSERT_EQ(third.size(), first.size());
    for (std::size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(first[i] == third[i], Field(first[i], "source") != "in/a.ans") << third[i];
        EXPECT_EQ(Field(third[i], "status"), "done");
    }
    EXPECT_EQ(text("rc4"), "1\n") << text("err4");
    EXPECT_NE(text("err4").find("(Read-only file system)"), std::string::npos) << text("err4");
}

// --prune removes the outputs of pieces that are gone, and the folders
// that leaves empty; without it they stay, out of the index. Pieces the
// walk could not see (their pack is damaged now) are not gone.
TEST(CollectionIndex, PruneRemovesTheOutputsOfPiecesThatAreGone) {
    const TempDir temp("px-prune-");
    const Small small(temp.Path());
    const fs::path out = temp.Path() / "out";
    const fs::path errors = temp.Path() / "err.txt";
    ASSERT_EQ(Export(errors, {"--thumbnails", "40", small.in.string(), out.string()}).exitCode, 0);
    fs::remove(small.in / "b.ans");
    fs::remove_all(small.in / "deep");
    ASSERT_TRUE(archive_test::WriteZip(small.in / "pack.zip", {{"ONE.ANS", Art(12, 4)}}));
    const std::vector<std::string> gone = {"in/b.ans.png",           "in/b.ans.thumb.png",
                                           "in/deep/c.asc.png",      "in/deep/c.asc.thumb.png",
                                           "in/pack.zip/TWO.ANS.png", "in/pack.zip/TWO.ANS.thumb.png"};

    ASSERT_EQ(Export(errors, {"--thumbnails", "40", small.in.string(), out.string()}).exitCode, 0);
    for (const std::string& output : gone) EXPECT_TRUE(fs::exists(out / output)) << output;
    std::map<std::string, std::string> status;
    for (const std::string& line : Lines(out / "index.jsonl")) status[Field(line, "picture")] = Field(line, "status");
    const std::map<std::string, std::string> listed = {{"in/a.ans.png", "done"},
                                                       {"in/b.ans.png", "gone"},
                                                       {"in/deep/c.asc.png", "gone"},
                                                       {"in/pack.zip/ONE.ANS.png", "done"},
                                                       {"in/pack.zip/TWO.ANS.png", "gone"}};
    EXPECT_EQ(status, listed);

    const auto before = Pictures(out);
    const CollectionRun pruned = Export(errors, {"--thumbnails", "40", "--prune", small.in.string(), out.string()});
    ASSERT_EQ(pruned.exitCode, 0) << pruned.error;
    for (const std::string& output : gone) EXPECT_FALSE(fs::exists(out / output)) << output;
    EXPECT_FALSE(fs::exists(out / "in" / "deep"));
    EXPECT_EQ(Lines(out / "index.jsonl").size(), 2u);
    std::map<std::string, PictureFile> kept = before;
    for (const std::string& output : gone) kept.erase(output);
    EXPECT_EQ(Pictures(out), kept);

    // The pack damaged: its member is not gone, only unseen.
    Write(small.in / "pack.zip", "PK\x03\x04 no archive now");
    EXPECT_EQ(Export(errors, {"--thumbnails", "40", "--prune", small.in.string(), out.string()}).exitCode, 1);
    EXPECT_TRUE(fs::exists(out / "in" / "pack.zip" / "ONE.ANS.png"));
    EXPECT_TRUE(fs::exists(out / "in" / "a.ans.png"));
}

// The same bytes under the same ending in many places are drawn once: the
// others' pictures are that one's file, and their lines name it. The same
// bytes under another ending are drawn on their own, as the export reads
// them by it.
TEST(CollectionIndex, IdenticalPiecesAreDrawnOnceAndLinked) {
    const TempDir temp("px-same-");
    const fs::path collection = temp.Path() / "copies";
    for (int copy = 0; copy < 20; ++copy) {
        const Small small(collection / ("copy" + std::to_string(copy)));
        Write(small.in / "a.asc", ReadFile(small.in / "a.ans"));
    }
    Write(collection / "copy7" / "in" / "again.ans", Art(30, 2));  // b.ans's bytes
    const fs::path out = temp.Path() / "out";
    const CollectionRun run = Export(temp.Path() / "err.txt", {"--jobs", "4", collection.string(), out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    const std::vector<std::string> index = Lines(out / "index.jsonl");
    ASSERT_EQ(index.size(), 20u * 6 + 1);
    std::map<std::string, std::string> shaOfPicture;
    for (const std::string& line : index) shaOfPicture[Field(line, "picture")] = Field(line, "sha256");
    std::set<ino_t> files;
    std::set<std::string> named;  // the pictures of the lines before, not named as another's
    int drawn = 0;
    for (const std::string& line : index) {
        struct stat picture {};
        ASSERT_EQ(stat((out / Field(line, "picture")).c_str(), &picture), 0) << line;
        files.insert(picture.st_ino);
        const std::string first = Field(line, "same_as");
        if (first == "null") {
            ++drawn;
            named.insert(Field(line, "picture"));
            continue;
        }
        // The piece named is the first of those bytes in the index's order,
        // whichever worker drew it.
        EXPECT_TRUE(named.contains(first)) << line;
        EXPECT_EQ(shaOfPicture[first], Field(line, "sha256")) << line;
        struct stat original {};
        ASSERT_EQ(stat((out / first).c_str(), &original), 0) << first;
        EXPECT_EQ(original.st_ino, picture.st_ino) << line;
    }
    EXPECT_EQ(drawn, 6);
    EXPECT_EQ(files.size(), 6u);
    EXPECT_EQ(ReadFile(out / "copies" / "copy7" / "in" / "again.ans.png"), SingleExport(Art(30, 2), temp.Path()));
    EXPECT_EQ(ReadFile(out / "copies" / "copy3" / "in" / "a.asc.png"), SingleExport(Art(20, 1), temp.Path()));

    // A second run keeps them all, and says the same.
    const auto before = Pictures(out);
    ASSERT_EQ(Export(temp.Path() / "err.txt", {"--jobs", "4", collection.string(), out.string()}).exitCode, 0);
    EXPECT_EQ(Pictures(out), before);
    EXPECT_EQ(Lines(out / "index.jsonl"), index);
}

// Twenty copies of the third-party corpus (links to its files, read where
// they lie): each distinct piece is drawn once, and every picture of the
// same bytes under the same ending is that one file.
TEST(CollectionIndex, TwentyCopiesOfTheCorpusDrawEachDistinctPieceOnce) {
    const char* named = std::getenv("PEMBRIX_CORPUS");
    const fs::path corpus = named != nullptr && named[0] != '\0' ? fs::path(named) : fs::path(PEMBRIX_SOURCE_DIR "/../shared/corpus");
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    const TempDir temp("px-same-corpus-");
    const fs::path copies = temp.Path() / "copies";
    for (int copy = 0; copy < 20; ++copy) {
        for (const auto& entry : fs::recursive_directory_iterator(corpus)) {
            if (!entry.is_regular_file()) continue;
            const fs::path target = copies / ("copy" + std::to_string(copy)) / fs::relative(entry.path(), corpus);
            fs::create_directories(target.parent_path());
            std::error_code linked;
            fs::create_hard_link(entry.path(), target, linked);
            if (linked) fs::copy_file(entry.path(), target);
        }
    }
    const fs::path out = temp.Path() / "out";
    const CollectionRun run = Export(temp.Path() / "err.txt", {copies.string(), out.string()});
    std::set<std::string> distinct;
    std::set<ino_t> files;
    std::size_t pieces = 0;
    std::size_t refused = 0;
    for (const std::string& line : Lines(out / "index.jsonl")) {
        ++pieces;
        // The images PX's viewer refuses fail in every copy, with its reason.
        if (Field(line, "status") == "failed") {
            EXPECT_NE(line.find("\"reason\":\"PX does not show this image ("), std::string::npos) << line;
            ++refused;
            continue;
        }
        const std::string member = Field(line, "member");
        const std::string name = member == "null" ? Field(line, "source") : member;
        std::string ending = fs::path(name).extension().string();
        std::transform(ending.begin(), ending.end(), ending.begin(), [](unsigned char c) { return std::toupper(c); });
        distinct.insert(Field(line, "sha256") + ending);
        struct stat picture {};
        ASSERT_EQ(stat((out / Field(line, "picture")).c_str(), &picture), 0) << line;
        files.insert(picture.st_ino);
    }
    EXPECT_EQ(run.exitCode, refused > 0 ? 1 : 0) << run.error;
    EXPECT_EQ(refused % 20, 0u);
    EXPECT_GT(pieces, 20u * 100);
    EXPECT_EQ(files.size(), distinct.size());
}

}  // namespace
}  // namespace pxtest
