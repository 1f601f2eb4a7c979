// px --export of a collection, run as a user runs it: folders, a ZIP pack
// and files made here, exported to pictures, thumbnails and the index, and
// compared with single exports, with shards, with a second run, with
// damaged and hostile input, and with a worker that dies.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>
#include <thread>

#include "host/common/option_table.h"
#include "tests/host/archive_zip.h"
#include "tests/px/collection_run.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

// A collection: two folders deep, a ZIP pack among the files, a file that
// is no art (left alone), one piece with a SAUCE record, one of 3 bytes.
struct Collection {
    // Builds the tree on disk at once, under a folder named site; that folder name becomes the
    // first part of the source and picture paths the tests expect, such as site/a.ans and
    // site/a.ans.png. The root has to exist for as long as the files are used, so each test
    // declares its TempDir before the Collection.
    explicit Collection(const fs::path& root) : top(root / "site") {
        Write(top / "a.ans", Art(30, 1));
        Write(top / "sauce.ans", WithSauce(Art(4, 2)));
        Write(top / "abc.asc", "abc");
        Write(top / "readme.md", "not art");
        Write(top / "group" / "b.ANS", Art(80, 3));
        Write(top / "group" / "deeper" / "c.ice", Art(2, 4));
        // Twelve files, so that the numbers reach two digits and name order differs from number
        // order: p10 and p11 sort before p2. Each has its own length, from 5 lines for p0 to 16
        // for p11.
        for (int i = 0; i < 12; ++i) Write(top / "many" / ("p" + std::to_string(i) + ".ans"), Art(5 + i, 10 + i));
        // FILE_ID.DIZ counts as a piece although it has no art extension, while PROGRAM.EXE has to
        // be left out of both index and pictures.
        members = {{"INSIDE/ONE.ANS", Art(26, 5)}, {"TWO.ANS", Art(3, 6)}, {"FILE_ID.DIZ", "a pack"},
                   {"PROGRAM.EXE", "MZ"}};
        // A constructor cannot hold a gtest ASSERT, which returns from the function, so a failed
        // pack is recorded here and the test runs on.
        EXPECT_TRUE(archive_test::WriteZip(top / "pack.zip", members));
    }
    fs::path top;
    // Kept in the order written to the pack, with their contents, so that a test can export a
    // member alone and compare the pictures.
    std::vector<archive_test::MemberSpec> members;
};

// Runs the collection once on three workers, then checks the index order, the picture bytes
// against single exports, and the fields of chosen lines. Later parts pick index lines by
// position, so they lean on the order checked first.
TEST(CollectionExport, PicturesAreTheSingleExportsAndTheIndexDescribesThem) {
    const TempDir temp("px-collection-");
    const Collection collection(temp.Path());
    const fs::path out = temp.Path() / "out";
    const CollectionRun run = Export(temp.Path() / "err.txt", {"--jobs", "3", collection.top.string(), out.string()});
    ASSERT_EQ(run.exitCode, 0) << run.error;
    EXPECT_EQ(run.error, "");

    // Every piece, in the walk's order: folders by name, the pack's own order.
    const std::vector<std::string> index = Lines(out / "index.jsonl");
    std::vector<std::string> sources;
    for (const std::string& line : index) {
        // A piece that is a plain file has a JSON null here, which Field hands back as the text
        // null; a pack member is written as source!member, for example site/pack.zip!TWO.ANS.
        const std::string member = Field(line, "member");
        sources.push_back(Field(line, "source") + (member == "null" ? "" : "!" + member));
        EXPECT_EQ(Field(line, "status"), "done") << line;
    }
    // Files and folders are sorted together by name, so the contents of group, many and pack.zip
    // stand between abc.asc and sauce.ans. A new file in Collection needs its place in this list
    // and may shift the positions used below.
    std::vector<std::string> expected = {"site/a.ans", "site/abc.asc", "site/group/b.ANS", "site/group/deeper/c.ice"};
    // Plain byte order of the names: p1.ans comes before p10.ans because the dot sorts before the
    // digit 0, and p2.ans follows p11.ans.
    for (const int i : {0, 1, 10, 11, 2, 3, 4, 5, 6, 7, 8, 9}) expected.push_back("site/many/p" + std::to_string(i) + ".ans");
    for (const char* member : {"INSIDE/ONE.ANS", "TWO.ANS", "FILE_ID.DIZ"}) expected.push_back(std::string("site/pack.zip!") + member);
    expected.push_back("site/sauce.ans");
    EXPECT_EQ(sources, expected);

    // Each picture is the one px --export makes of the piece, byte for byte.
    auto single = [&](const fs::path& piece) {
        // The same file is overwritten by each call, so the bytes are read and returned before the
        // next export replaces them.
        const fs::path picture = temp.Path() / "single.png";
        EXPECT_EQ(RunExport(piece, picture, temp.Path() / "single-err.txt").exitCode, 0);
        return ReadFile(picture);
    };
    for (const char* piece : {"a.ans", "abc.asc", "group/b.ANS", "group/deeper/c.ice", "many/p7.ans", "sauce.ans"}) {
        EXPECT_EQ(ReadFile(out / "site" / (std::string(piece) + ".png")), single(collection.top / piece)) << piece;
    }
    for (const auto& member : collection.members) {
        if (member.name == "PROGRAM.EXE") continue;
        // The member is written out under one fixed name, so FILE_ID.DIZ too is exported alone as
        // an .ans file, and its picture must still match the one made from the pack.
        Write(temp.Path() / "member.ans", member.content);
        EXPECT_EQ(ReadFile(out / "site" / "pack.zip" / (member.name + ".png")), single(temp.Path() / "member.ans"))
            << member.name;
    }
    // With --sauce, as px --export --sauce makes them.
    const fs::path sauced = temp.Path() / "sauced";
    ASSERT_EQ(Export(temp.Path() / "err.txt", {"--sauce", "--jobs", "2", collection.top.string(), sauced.string()}).exitCode, 0);
    // One piece with a record and one without, so the option is checked where it has something to
    // draw and where it has not.
    for (const char* piece : {"sauce.ans", "a.ans"}) {
        const fs::path picture = temp.Path() / "single-sauce.png";
        ASSERT_EQ(RunExport(collection.top / piece, picture, temp.Path() / "single-err.txt", {}, {"--sauce"}).exitCode, 0);
        EXPECT_EQ(ReadFile(sauced / "site" / (std::string(piece) + ".png")), ReadFile(picture)) << piece;
    }
    EXPECT_FALSE(fs::exists(out / "site" / "readme.md.png"));
    EXPECT_FALSE(fs::exists(out / "site" / "pack.zip" / "PROGRAM.EXE.png"));

    // The fields of two pieces.
    const std::string& abc = index[1];
    EXPECT_EQ(Field(abc, "format"), "ascii");
    EXPECT_EQ(Field(abc, "size"), "3");
    // The well-known SHA-256 test value for the three bytes abc, so the digest is checked against
    // something other than this program's own output.
    EXPECT_EQ(Field(abc, "sha256"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Field(abc, "sauce"), "null");
    EXPECT_EQ(Field(abc, "picture"), "site/abc.asc.png");
    EXPECT_EQ(Field(abc, "thumbnail"), "null");
    // Position 2 is group/b.ANS, made with 80 lines. At 8 by 16 pixels a cell, 80 columns give a
    // width of 640 and 80 lines a height of 1280.
    EXPECT_EQ(Field(index[2], "lines"), "80");
    EXPECT_EQ(Field(index[2], "columns"), "80");
    EXPECT_EQ(Field(index[2], "width"), "640");
    EXPECT_EQ(Field(index[2], "height"), std::to_string(80 * 16));
    Picture picture;
    ASSERT_TRUE(ReadPicture(out / "site" / "group" / "b.ANS.png", picture));
    EXPECT_EQ(picture.height, 80 * 16);

    // sauce.ans is last in the walk, after the pack, which is why the last line is its own.
    const std::string& sauce = index.back();
    EXPECT_EQ(Field(sauce, "title"), "Night \xC3\xA4 Day");
    EXPECT_EQ(Field(sauce, "author"), "Artist");
    EXPECT_EQ(Field(sauce, "group"), "Group");
    EXPECT_EQ(Field(sauce, "date"), "19960307");
    EXPECT_EQ(Field(sauce, "datatype"), "1");
    EXPECT_EQ(Field(sauce, "filetype"), "1");
    EXPECT_EQ(Field(sauce, "tinfo1"), "80");
    EXPECT_EQ(Field(sauce, "tinfo2"), "300");
    EXPECT_EQ(Field(sauce, "tinfo4"), "7");
    EXPECT_EQ(Field(sauce, "flags"), "1");
    EXPECT_EQ(Field(sauce, "tinfos"), "IBM VGA");
    // The comments are a JSON array, so they are matched as raw text in the line, accented letters
    // as UTF-8 bytes.
    EXPECT_NE(sauce.find("\"comments\":[\"first comment\",\"second \xC3\xA9t\xC3\xA9\"]"), std::string::npos) << sauce;
    // 32 bytes of digest written as 64 hex digits.
    EXPECT_EQ(Field(index[0], "sha256").size(), 64u);
}

// Three processes write into one output folder at the same time, each taking its share of the
// pieces. Together they must list and draw what a single run does, with no piece missing or done
// twice.
TEST(CollectionExport, ShardsSideBySideMakeWhatOneRunMakes) {
    const TempDir temp("px-collection-shards-");
    const Collection collection(temp.Path());
    const fs::path whole = temp.Path() / "whole";
    ASSERT_EQ(Export(temp.Path() / "err.txt", {"--jobs", "2", collection.top.string(), whole.string()}).exitCode, 0);

    constexpr int kShards = 3;
    const fs::path sharded = temp.Path() / "sharded";
    std::vector<std::thread> runs;
    // Each thread writes only its own slot, so no lock is needed, and the main thread reads them
    // after the joins. A slot still at -1 would mean that no exit code was stored.
    std::vector<int> codes(kShards, -1);
    for (int k = 1; k <= kShards; ++k) {
        // The shard number is copied because the loop changes it while the threads run; the rest
        // is taken by reference and outlives them, as they are joined in this function.
        runs.emplace_back([&, k] {
            // Each run gets its own error file, since the three would otherwise write over one
            // another.
            codes[k - 1] = Export(temp.Path() / ("err" + std::to_string(k) + ".txt"),
                                  {"--shard", std::to_string(k) + "/" + std::to_string(kShards), "--jobs", "2",
                                   collection.top.string(), sharded.string()})
                               .exitCode;
        });
    }
    for (std::thread& run : runs) run.join();
    std::vector<std::string> shardLines;
    for (int k = 1; k <= kShards; ++k) {
        EXPECT_EQ(codes[k - 1], 0) << k;
        // A shard names its index after itself, here index-1-of-3.jsonl to index-3-of-3.jsonl, so
        // runs in one folder do not replace each other's list.
        const auto lines = Lines(sharded / ("index-" + std::to_string(k) + "-of-" + std::to_string(kShards) + ".jsonl"));
        EXPECT_FALSE(lines.empty()) << "shard " << k << " got no piece";
        shardLines.insert(shardLines.end(), lines.begin(), lines.end());
    }
    std::vector<std::string> wholeLines = Lines(whole / "index.jsonl");
    // But for the sizes and times of each run's own pictures.
    for (auto* lines : {&shardLines, &wholeLines}) {
        // The lines are sorted after the run-specific fields are taken out, because the shards'
        // lists, put end to end, are not in the order of the walk. Duplicates survive the sort, so
        // a piece done by two shards would show as a difference.
        for (std::string& line : *lines) line = WithoutOutputFiles(line);
        std::sort(lines->begin(), lines->end());
    }
    EXPECT_EQ(shardLines, wholeLines);
    EXPECT_EQ(Tree(sharded), Tree(whole));
}

// Runs the same command into the same folder again, first with nothing changed, then with sources
// edited, removed and added, and last with other settings. Each step compares with the state the
// one before left, so their order matters.
TEST(CollectionExport, SecondRunKeepsWhatIsUnchangedAndRebuildsTheIndex) {
    const TempDir temp("px-collection-again-");
    const Collection collection(temp.Path());
    const fs::path out = temp.Path() / "out";
    const std::vector<std::string> command = {collection.top.string(), out.string()};
    ASSERT_EQ(Export(temp.Path() / "err.txt", command).exitCode, 0);
    const std::string firstIndex = ReadFile(out / "index.jsonl");
    const std::string a = "site/a.ans.png";
    const std::string b = "site/group/b.ANS.png";
    const std::string member = "site/pack.zip/TWO.ANS.png";
    // A record of each picture by its path under the output folder, taken before the second run,
    // against which later states are compared.
    const auto first = Pictures(out);

    ASSERT_EQ(Export(temp.Path() / "err.txt", command).exitCode, 0);
    EXPECT_EQ(ReadFile(out / "index.jsonl"), firstIndex);
    EXPECT_EQ(Pictures(out), first);

    // A source changed, one gone, one new: their pictures follow, the index
    // lists what is there now.
    Write(collection.top / "a.ans", Art(3, 9));
    // Removing the source must not remove its picture: the run reports the loss and keeps the
    // file.
    fs::remove(collection.top / "group" / "b.ANS");
    Write(collection.top / "new.ans", Art(2, 8));
    const CollectionRun changed = Export(temp.Path() / "err.txt", command);
    ASSERT_EQ(changed.exitCode, 0);
    // Only a.ans counts as redrawn: b.ANS still has its old picture, and the picture of new.ans
    // was not in the first record.
    EXPECT_EQ(Redrawn(first, Pictures(out)), std::vector<std::string>{a});
    const std::string index = ReadFile(out / "index.jsonl");
    // The piece gone stays listed as gone while its picture is there.
    EXPECT_NE(index.find("\"source\":\"site/group/b.ANS\",\"member\":null,\"status\":\"gone\""), std::string::npos);
    EXPECT_NE(changed.error.find("1 piece of the last index is no longer there"), std::string::npos) << changed.error;
    EXPECT_TRUE(fs::exists(out / b));
    EXPECT_NE(index.find("\"site/new.ans\""), std::string::npos);
    // The size has to be that of the new contents, which shows that the line was made afresh and
    // not copied from the last index.
    EXPECT_NE(index.find("\"source\":\"site/a.ans\",\"member\":null,\"status\":\"done\",\"format\":\"ansi\",\"size\":" +
                         std::to_string(Art(3, 9).size())),
              std::string::npos);

    // Other settings make everything again.
    ASSERT_EQ(Export(temp.Path() / "err.txt", {"--nine-dot", "--thumbnails", "90", collection.top.string(), out.string()}).exitCode, 0);
    // TWO.ANS itself has not changed, so a different picture here comes from the settings alone.
    // The width below is 80 columns of 9 pixels, 720 instead of 640.
    EXPECT_NE(Pictures(out).at(member), first.at(member));
    Picture picture;
    ASSERT_TRUE(ReadPicture(out / member, picture));
    EXPECT_EQ(picture.width, 720);
    EXPECT_TRUE(fs::exists(out / "site" / "pack.zip" / "TWO.ANS.thumb.png"));
}

// Mixes sound pieces with an unreadable pack, a damaged member and an encrypted one. A failure
// must stay with its own piece: FINE.ANS is done although BAD.ANS in the same pack is not.
TEST(CollectionExport, PiecesThatFailAreListedAndCountedAndTheRestIsDone) {
    const TempDir temp("px-collection-fail-");
    const fs::path in = temp.Path() / "in";
    Write(in / "good.ans", Art(3, 1));
    Write(in / "broken.zip", "PK\x03\x04 this is no archive");
    // The closing words are a marker that DamageData looks for in the archive file, so they must
    // appear there as written and nowhere else.
    const std::string damaged = std::string(2000, 'x') + "DAMAGED MEMBER";
    ASSERT_TRUE(archive_test::WriteZip(in / "damaged.zip", {{"BAD.ANS", damaged, true}, {"FINE.ANS", Art(2, 2)}}));
    ASSERT_TRUE(archive_test::DamageData(in / "damaged.zip", "DAMAGED MEMBER"));
    ASSERT_TRUE(archive_test::WriteZip(in / "secret.zip", {{"HIDDEN.ANS", "x", false, true}}));
    const fs::path out = temp.Path() / "out";
    const CollectionRun run = Export(temp.Path() / "err.txt", {in.string(), out.string()});
    EXPECT_EQ(run.exitCode, 1);
    // An unreadable pack counts as one piece. The five are good.ans, broken.zip, the two members
    // of damaged.zip and HIDDEN.ANS; the three that fail are broken.zip, BAD.ANS and HIDDEN.ANS.
    EXPECT_NE(run.error.find("3 of 5 pieces failed"), std::string::npos) << run.error;
    std::map<std::string, std::string> status;
    for (const std::string& line : Lines(out / "index.jsonl")) {
        const std::string member = Field(line, "member");
        status[Field(line, "source") + (member == "null" ? "" : "!" + member)] =
            Field(line, "status") + (Field(line, "status") == "failed" ? ": " + Field(line, "reason") : "");
    }
    EXPECT_EQ(status["in/good.ans"], "done");
    EXPECT_EQ(status["in/damaged.zip!FINE.ANS"], "done");
    // rfind with position 0 asks whether the text starts with these words; the rest of the reason
    // may vary.
    EXPECT_EQ(status["in/broken.zip"].rfind("failed: the pack ", 0), 0u) << status["in/broken.zip"];
    EXPECT_EQ(status["in/damaged.zip!BAD.ANS"].rfind("failed: its data is damaged", 0), 0u) << status["in/damaged.zip!BAD.ANS"];
    EXPECT_EQ(status["in/secret.zip!HIDDEN.ANS"], "failed: it is encrypted");
    // Looking up a missing key with [] adds it, so this count, taken after the five lookups, also
    // shows that the index held no other piece.
    EXPECT_EQ(status.size(), 5u);
    EXPECT_TRUE(fs::exists(out / "in" / "good.ans.png"));
    EXPECT_FALSE(fs::exists(out / "in" / "damaged.zip" / "BAD.ANS.png"));
}

// Wrong commands must be refused before anything is written, with status 2 and the usage text.
// Status 1 is kept for runs in which pieces failed.
TEST(CollectionExport, BadCommandsEndWithStatusTwoAndTheSingleFormStays) {
    const TempDir temp("px-collection-usage-");
    Write(temp.Path() / "a.ans", Art(2, 1));
    const std::string a = (temp.Path() / "a.ans").string();
    const std::string out = (temp.Path() / "out").string();
    // Shard numbers run from 1 to the count, so 0/2 and 3/2 are both out of range. The others are
    // a value that is no number, no workers, an unknown option, a missing input, the same input
    // given twice, and an option without its value.
    const std::vector<std::vector<std::string>> bad = {
        {"--shard", "0/2", a, out},      {"--shard", "3/2", a, out},     {"--shard", "x", a, out},
        {"--jobs", "0", a, out},         {"--thumbnails", "big", a, out}, {"--colour", a, out},
        {(temp.Path() / "missing").string(), out}, {a, a, out},          {"--jobs"},
    };
    for (const auto& words : bad) {
        const CollectionRun run = Export(temp.Path() / "err.txt", words);
        EXPECT_EQ(run.exitCode, 2) << words.front() << " " << words.back();
        EXPECT_NE(run.error.find("usage:"), std::string::npos) << run.error;
    }
    // One check after the loop covers each bad command, as they share this output path.
    EXPECT_FALSE(fs::exists(out));
    // One input and an OUT ending in .png or .bin is the single export.
    EXPECT_EQ(Export(temp.Path() / "err.txt", {a, (temp.Path() / "one.PNG").string()}).exitCode, 0);
    // The upper-case ending shows that the choice of the single form does not depend on letter
    // case.
    EXPECT_TRUE(fs::is_regular_file(temp.Path() / "one.PNG"));
    // Without such an ending the same input is a collection of one, and its picture lies directly
    // in the output folder, with no folder name from the input before it.
    EXPECT_EQ(Export(temp.Path() / "err.txt", {a, out}).exitCode, 0);
    EXPECT_TRUE(fs::is_regular_file(temp.Path() / "out" / "a.ans.png"));
}

// Each export and collection option of the option table is one that its
// export takes: the single export those of both, the collection all.
TEST(CollectionExport, EveryExportOptionOfTheTableIsTaken) {
    const TempDir temp("px-collection-options-");
    Write(temp.Path() / "a.ans", Art(2, 1));
    const std::string a = (temp.Path() / "a.ans").string();
    for (const host::OptionRow& row : host::OptionTable()) {
        const bool both = row.scope == host::OptionScope::Export;
        // Options of other scopes are passed over; a new row in the table with one of these two
        // scopes is tried here without a change to the test.
        if (!both && row.scope != host::OptionScope::Collection) continue;
        SCOPED_TRACE(row.name);
        std::vector<std::string> words = {std::string(row.name)};
        if (!row.value.empty()) {
            // The choices are one text parted by spaces, and the first is used. With a single
            // choice find gives npos and substr takes the whole text. Options of other kinds get
            // 1.
            words.push_back(row.kind == host::ValueKind::Choice ? std::string(row.choices.substr(0, row.choices.find(' ')))
                                                                : "1");
        }
        // The closing slash keeps this run a collection; the .png name below makes the other a
        // single export.
        std::vector<std::pair<std::string, std::string>> runs = {{a, (temp.Path() / "out").string() + "/"}};
        if (both) runs.emplace_back(a, (temp.Path() / "one.png").string());
        for (const auto& [in, out] : runs) {
            std::vector<std::string> command = words;
            command.push_back(in);
            command.push_back(out);
            const CollectionRun run = Export(temp.Path() / "err.txt", command);
            EXPECT_EQ(run.error.find("unknown option"), std::string::npos) << run.error;
            EXPECT_EQ(run.error.find("not handled"), std::string::npos) << run.error;
            // The value made up above may not suit an option, so a failed run is accepted when its
            // message names that option. An unknown or unhandled option is ruled out by the two
            // checks before.
            EXPECT_TRUE(run.exitCode == 0 || run.error.find(std::string(row.name)) != std::string::npos)
                << run.exitCode << ": " << run.error;
        }
    }
}

// Member names that climb, start at the root, name a drive, use backslashes or run too long, and a
// link already in the output folder, must not bring a file outside it. Names that can be used are
// still exported.
TEST(CollectionExport, NothingIsWrittenOutsideTheOutputFolder) {
    const TempDir temp("px-collection-hostile-");
    const fs::path in = temp.Path() / "in";
    const std::string art = Art(2, 1);
    const std::vector<archive_test::MemberSpec> members = {
        {"../../escape.ans", art},  {"/absolute.ans", art},       {"a/../../up.ans", art},
        {"..\\back.ans", art},      {"c:/drive.ans", art},
        {"ok/../../../x.ans", art},   {std::string(300, 'n') + ".ans", art},
        {"same?.ans", art},         {"links/inner.ans", art},     {"fine/PIECE.ANS", art},
    };
    fs::create_directories(in);
    ASSERT_TRUE(archive_test::WriteZip(in / "pack.zip", members));
    // Host names that are no UTF-8 or hold control characters.
    Write(in / "bad\xff\xfe.ans", art);
    // In the picture names each byte that is no UTF-8 and each control byte becomes an underscore,
    // giving bad__.ans.png and ctl__.ans.png.
    Write(in / "ctl\x01\x1b.ans", art);
    // A link planted in the output folder where the pack's folder goes.
    const fs::path outside = temp.Path() / "outside";
    const fs::path out = temp.Path() / "out";
    fs::create_directories(outside);
    fs::create_directories(out / "in" / "pack.zip");
    // Following this link for links/inner.ans would put a picture in outside, which therefore has
    // to stay empty.
    fs::create_directory_symlink(outside, out / "in" / "pack.zip" / "links");

    const CollectionRun run = Export(temp.Path() / "err.txt", {in.string(), out.string()});
    EXPECT_EQ(run.exitCode, 1) << run.error;
    EXPECT_TRUE(fs::is_empty(outside));
    for (const fs::path& escaped : {temp.Path() / "escape.ans.png", temp.Path() / "up.ans.png", temp.Path() / "x.ans.png",
                                    fs::path("/absolute.ans.png"), temp.Path() / "in" / "escape.ans.png"}) {
        EXPECT_FALSE(fs::exists(escaped)) << escaped;
    }
    // Links in the temporary path itself are resolved here, as they are for each entry below;
    // otherwise the prefixes could differ for files that are in place.
    const fs::path root = fs::canonical(out);
    int pictures = 0;
    for (const auto& entry : fs::recursive_directory_iterator(out)) {
        // The planted link is passed over, since its target does lie outside. The iterator does
        // not follow folder links by default, so nothing behind it is visited.
        if (entry.is_symlink()) continue;
        const fs::path real = fs::canonical(entry.path());
        // The slash at the end keeps a sibling folder whose name merely begins with out from
        // passing as inside.
        EXPECT_EQ(real.string().rfind(root.string() + "/", 0), 0u) << real;
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find_first_of("\x01\x1b\\"), std::string::npos) << name;
        // The member of 300 letters would exceed 255 bytes, the usual limit for one file name, if
        // its name were used whole.
        EXPECT_LE(name.size(), 255u);
        if (name.ends_with(".png")) ++pictures;
    }
    EXPECT_TRUE(fs::exists(out / "in" / "pack.zip" / "fine" / "PIECE.ANS.png"));
    EXPECT_TRUE(fs::exists(out / "in" / "bad__.ans.png"));
    EXPECT_TRUE(fs::exists(out / "in" / "ctl__.ans.png"));
    EXPECT_GE(pictures, 4);
    const std::string index = ReadFile(out / "index.jsonl");
    EXPECT_NE(index.find("\"member\":\"links/inner.ans\",\"status\":\"failed\""), std::string::npos) << index;
    EXPECT_NE(index.find("\"member\":\"../../escape.ans\",\"status\":\"failed\""), std::string::npos) << index;
    // The readable name has one U+FFFD for each bad byte, from which the real name cannot be
    // recovered, so source_bytes also gives the bytes as %FF%FE.
    EXPECT_NE(index.find("\"source\":\"in/bad\xEF\xBF\xBD\xEF\xBF\xBD.ans\",\"source_bytes\":\"in/bad%FF%FE.ans\","
                         "\"member\":null,\"status\":\"done\""),
              std::string::npos) << index;
}

// Checks size, colour and index entry of thumbnails for a piece longer than a screen and for a
// shorter one, and compares them with the desktop's own. The cases share one output folder, so
// each run must replace the thumbnail the one before made with other options.
TEST(CollectionExport, ThumbnailsAreTheDesktopsFirstScreenScaledDown) {
    const TempDir temp("px-collection-thumbs-");
    const fs::path in = temp.Path() / "in";
    // Forty lines of red blocks, then a blue line: the first screen is all
    // red.
    std::string red = "\x1b[31m" + std::string(40 * 80, '\xDB') + "\x1b[34m" + std::string(80, '\xDB');
    Write(in / "red.ans", red);
    Write(in / "short.ans", "\x1b[32m" + std::string(240, '\xDB'));
    const fs::path out = temp.Path() / "out";
    struct Case {
        // The width has to stay second in this list, as options[1] is used for the messages and
        // for the desktop's thumbnail.
        std::vector<std::string> options;
        std::string piece;
        int width, height;
    };
    // Heights are rounded to the nearest pixel: 400 * 100 / 640 is 62.5 and gives 63, 400 * 100 /
    // 720 is 55.6 and gives 56, and 48 * 64 / 640 is 4.8 and gives 5.
    const std::vector<Case> cases = {
        {{"--thumbnails", "100"}, "red.ans", 100, 63},          // 640x400
        {{"--thumbnails", "100", "--nine-dot"}, "red.ans", 100, 56},  // 720x400: the picture's cells
        {{"--thumbnails", "64"}, "short.ans", 64, 5},          // 640x48: three lines
        {{"--thumbnails", "1000"}, "short.ans", 640, 48},      // never larger
    };
    for (const Case& c : cases) {
        std::vector<std::string> words = c.options;
        words.push_back((in / c.piece).string());
        words.push_back(out.string());
        ASSERT_EQ(Export(temp.Path() / "err.txt", words).exitCode, 0) << c.options[1];
        Picture thumbnail;
        ASSERT_TRUE(ReadPicture(out / (c.piece + ".thumb.png"), thumbnail)) << c.piece;
        EXPECT_EQ(thumbnail.width, c.width) << c.options[1] << " " << c.piece;
        EXPECT_EQ(thumbnail.height, c.height) << c.options[1] << " " << c.piece;
        if (c.piece == "red.ans") {
            // Two opposite corners and the middle must be the exact red. If the blue line were
            // scaled in, the bottom corner would show it.
            for (const auto& [x, y] : {std::pair{0, 0}, {c.width - 1, c.height - 1}, {c.width / 2, c.height / 2}}) {
                const uint8_t* pixel = thumbnail.At(x, y);
                EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2]}), (std::vector<int>{170, 0, 0})) << x << "," << y;
            }
        }
        const std::string index = ReadFile(out / "index.jsonl");
        EXPECT_NE(index.find("\"thumbnail\":\"" + c.piece + ".thumb.png\""), std::string::npos) << index;
        // The desktop's thumbnail of the piece, byte for byte, where the
        // pictures are drawn as PX shows them.
        if (c.options.size() > 2) continue;
        const fs::path desktop = temp.Path() / "desktop.png";
        ASSERT_EQ(RunProgram({kPxBinary, "--thumbnail", c.options[1], (in / c.piece).string(), desktop.string()}), 0);
        EXPECT_EQ(ReadFile(out / (c.piece + ".thumb.png")), ReadFile(desktop)) << c.options[1] << " " << c.piece;
    }
}

}  // namespace
}  // namespace pxtest

namespace pxtest {
namespace {

// The third-party corpus (read where it lies) as one collection on two
// workers, each of which renders a couple of hundred pieces one after
// another: every tenth piece's picture is the single export's.
TEST(CollectionExport, CorpusPiecesOneAfterAnotherAreTheSingleExports) {
    const char* named = std::getenv("PEMBRIX_CORPUS");
    // An unset or empty variable falls back to the folder beside the source tree, and the test is
    // skipped if there is none.
    const fs::path corpus = named != nullptr && named[0] != '\0' ? fs::path(named) : fs::path(PEMBRIX_SOURCE_DIR "/../shared/corpus");
    if (!fs::is_directory(corpus)) GTEST_SKIP() << "no corpus at " << corpus;
    const TempDir temp("px-collection-corpus-");
    const fs::path out = temp.Path() / "out";
    const CollectionRun run = Export(temp.Path() / "err.txt", {"--jobs", "2", corpus.string(), out.string()});
    const std::vector<std::string> index = Lines(out / "index.jsonl");
    ASSERT_GT(index.size(), 100u);
    const std::string top = corpus.filename().string();
    int compared = 0;
    int refused = 0;
    for (std::size_t i = 0; i < index.size(); ++i) {
        const std::string source = Field(index[i], "source");
        // Sources begin with the corpus folder's own name, which is taken off before the path is
        // joined to the corpus: corpus/x/y.ans becomes x/y.ans.
        const fs::path piece = corpus / fs::path(source).lexically_relative(top);
        const fs::path picture = temp.Path() / "single.png";
        // The images PX's viewer refuses fail here as they do alone, with
        // its reason.
        if (index[i].find("\"status\":\"failed\"") != std::string::npos) {
            EXPECT_EQ(piece.extension(), ".pcx") << index[i];
            EXPECT_NE(index[i].find("\"reason\":\"PX does not show this image ("), std::string::npos) << index[i];
            EXPECT_EQ(RunExport(piece, picture, temp.Path() / "single-err.txt").exitCode, 1) << piece;
            ++refused;
            continue;
        }
        // Images are compared at each position and not just at every tenth, so that the .pcx files
        // which are not refused are all checked against the single export.
        if (i % 10 != 0 && piece.extension() != ".pcx") continue;
        ASSERT_EQ(RunExport(piece, picture, temp.Path() / "single-err.txt").exitCode, 0) << piece;
        EXPECT_EQ(ReadFile(out / Field(index[i], "picture")), ReadFile(picture)) << source;
        ++compared;
    }
    // The right status is known only after the refusals are counted, so it is checked here and not
    // straight after the run.
    EXPECT_EQ(run.exitCode, refused > 0 ? 1 : 0) << run.error;
    EXPECT_GT(compared, 10);
}

}  // namespace
}  // namespace pxtest

namespace pxtest {
namespace {

std::vector<pid_t> ChildrenOf(pid_t parent) {
    std::vector<pid_t> children;
    // Linux lists here the children started by the process's main thread, as numbers parted by
    // spaces. If the file cannot be opened, the first read fails and the list is empty.
    std::ifstream in("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    for (pid_t pid = 0; in >> pid;) children.push_back(pid);
    return children;
}

// A worker killed from outside takes its one piece with it: that piece is
// listed with the signal, a new worker takes the rest, the status is 1.
TEST(CollectionExport, AWorkerThatDiesFailsOnlyItsPiece) {
    const TempDir temp("px-collection-worker-");
    const fs::path in = temp.Path() / "in";
    // 3000 lines a piece keep the workers busy long enough for one to be caught in the middle of
    // its work.
    for (int i = 0; i < 10; ++i) Write(in / ("long" + std::to_string(i) + ".ans"), Art(3000, i));
    const fs::path out = temp.Path() / "out";
    const fs::path errors = temp.Path() / "err.txt";
    // A scratch folder of its own, handed over as TMPDIR, so that anything left behind can be seen
    // at the end.
    const fs::path scratch = temp.Path() / "tmp";
    fs::create_directories(scratch);
    std::vector<std::string> argv = {kPxBinary, "--export", "--jobs", "2", in.string(), out.string()};
    // Started by hand because the test needs the process id while the export is still running, to
    // find and kill one of its workers.
    const pid_t child = fork();
    if (child == 0) {
        setenv("TMPDIR", scratch.c_str(), 1);
        const int error = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(error, STDERR_FILENO);
        std::vector<char*> raw;
        for (std::string& word : argv) raw.push_back(word.data());
        raw.push_back(nullptr);
        execv(raw[0], raw.data());
        // Reached only if execv fails. _exit ends the copy of the test process without running its
        // exit handlers or going on with the tests.
        _exit(127);
    }
    ASSERT_GT(child, 0);
    // Once the first picture is there, both workers are at work.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::vector<pid_t> workers;
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        workers = ChildrenOf(child);
        // The error_code form does not throw, so a folder that is not there yet simply means
        // another round.
        if (workers.size() == 2 && fs::exists(out / "in" / "long0.ans.png", ignored)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(workers.size(), 2u);
    // SIGKILL cannot be caught, so the worker has no chance to report or clean up; the process
    // that started it has to do both.
    kill(workers[1], SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << ReadFile(errors);
    const std::vector<std::string> index = Lines(out / "index.jsonl");
    // All ten pieces are still listed, the lost one among them, which shows that the remaining
    // work was carried on after the kill.
    EXPECT_EQ(index.size(), 10u);
    int failed = 0;
    for (const std::string& line : index) {
        if (Field(line, "status") == "done") continue;
        ++failed;
        EXPECT_EQ(Field(line, "reason"), "its export ended with signal 9") << line;
        // The piece that was cut off must not leave a partial picture under its final name.
        EXPECT_FALSE(fs::exists(out / (Field(line, "source") + ".png"))) << line;
    }
    EXPECT_EQ(failed, 1);
    EXPECT_NE(ReadFile(errors).find("1 of 10 pieces failed"), std::string::npos) << ReadFile(errors);
    // The killed worker's scratch files go with the rest.
    EXPECT_TRUE(fs::is_empty(scratch));
}

}  // namespace
}  // namespace pxtest
