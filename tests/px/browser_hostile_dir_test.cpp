// Copy, move, delete and viewing on a directory as real machines bring it:
// long names that share a prefix, names that differ only in case, a
// multi-dot name, a read-only file, links inside and outside the drive (to
// files, a directory, nothing and /dev/null), and a directory and a link
// under the scratch file's names. Each case compares the whole host tree,
// outside the drive included, before and after the run: exactly the picked
// files changed, nothing else, and nothing lost.
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "browser_run.h"
#include "host_tree.h"

namespace browser_test {
namespace {

class HostileDirectory : public BrowserRun {
protected:
    //   c/ (drive C:)                       outside/
    //     longfilename1..3.ans  L1..L3        victim.txt   "victim"
    //     A.ANS a.Ans a.ans     upper mixed lower            dir/
    //     piece.final.ans       multi
    //     RO.ANS (read-only)    ro
    //     INLINK.ANS -> A.ANS
    //     OUTLINK -> ../outside/dir
    //     SCROLL.DAT/           a directory
    //     SCROLL1.DAT -> ../outside/victim.txt
    //     S.ANS "root s"   SUB/S.ANS "sub s"
    //     OUT/
    //       longfilename1.ans -> ../../outside/victim.txt
    //       LONGFI~1.ANS -> ../../outside/nothing
    //       a.Ans -> /dev/null
    void SetUp() override { Lay(); }
    // Lays the directories out afresh in a folder of their own.
    void Lay() {
        static int layouts = 0;
        dir = temp.Path() / ("layout" + std::to_string(++layouts));
        BrowserRun::SetUp();
        for (int i = 1; i <= 3; ++i) File("longfilename" + std::to_string(i) + ".ans", "L" + std::to_string(i));
        File("A.ANS", "upper");
        File("a.Ans", "mixed");
        File("a.ans", "lower");
        File("piece.final.ans", "multi");
        File("RO.ANS", "ro");
        chmod((dir / "c/RO.ANS").c_str(), 0444);
        File("S.ANS", "root s");
        File("SUB/S.ANS", "sub s");
        fs::create_directories(dir / "c/SCROLL.DAT");
        fs::create_directories(dir / "c/OUT");
        fs::create_directories(dir / "outside/dir");
        std::ofstream(dir / "outside/victim.txt") << "victim";
        Link("A.ANS", "INLINK.ANS");
        Link("../outside/dir", "OUTLINK");
        Link("../outside/victim.txt", "SCROLL1.DAT");
        Link("../../outside/victim.txt", "OUT/longfilename1.ans");
        Link("../../outside/nothing", "OUT/LONGFI~1.ANS");
        Link("/dev/null", "OUT/a.Ans");
    }
    void Link(const std::string& target, const std::string& name) {
        ASSERT_EQ(symlink(target.c_str(), (dir / "c" / name).c_str()), 0) << name;
    }
    Tree Everything() {
        Tree tree;
        for (const char* top : {"c", "outside"})
            for (const auto& [name, entry] : TreeOf(dir / top)) tree[std::string(top) + "/" + name] = entry;
        return tree;
    }
};

// The list of *.ANS, column by column: 1 A.ANS (A.ANS), 2 A~1.ANS (a.Ans),
// 3 A~2.ANS (a.ans), 4 INLINK.ANS, 5-7 LONGFI~1-3.ANS, 8 PIECEF~1.ANS,
// 9 RO.ANS, 10 S.ANS.
struct Case {
    std::string what;
    std::string keys;
    std::set<std::string> removed;
    Tree added;
};

const std::vector<Case> kCases = {
    {"delete two long names that share a prefix",
     "Down Down Down Down Space Space Alt-D",
     {"c/longfilename1.ans", "c/longfilename2.ans"},
     {}},
    {"delete names that differ only in case",
     "Space Down Space Alt-D",
     {"c/A.ANS", "c/a.ans"},
     {}},
    {"delete a read-only file and an inside link: the link goes, its file stays",
     "Down Down Down Space Down Down Down Down Space Alt-D",
     {"c/INLINK.ANS"},
     {}},
    {"move keeps host names; a name held by an outside link stops that file",
     "Down Down Down Down Space Space Space Alt-M \"c:\\out\" Enter",
     {"c/longfilename2.ans", "c/longfilename3.ans"},
     {{"c/OUT/longfilename2.ans", FileEntry("L2")}, {"c/OUT/longfilename3.ans", FileEntry("L3")}}},
    // a.Ans is not copied: the target folder holds that host name, as a
    // link that leads out and that DOS does not list.
    {"copy of a multi-dot, a read-only and a name a hidden link holds",
     "Down Space Down Down Down Down Down Space Space Alt-C \"c:\\out\" Enter",
     {},
     {{"c/OUT/piece.final.ans", FileEntry("multi")},
      {"c/OUT/RO.ANS", FileEntry("ro", 0444)}}},
    {"move of an inside link carries its file's bytes and removes only the link",
     "Down Down Down Alt-M \"c:\\out\" Enter",
     {"c/INLINK.ANS"},
     {{"c/OUT/INLINK.ANS", FileEntry("upper")}}},
    {"move into a link that leads out of the drive changes nothing",
     "Space Space Alt-M \"c:\\outlink\" Enter",
     {},
     {}},
    {"a mask with a directory lists, shows and deletes that directory's files",
     "F5 \"sub\\*.ans\" Enter Alt-D",
     {"c/SUB/S.ANS"},
     {}},
    {"a viewing with the scratch names held by a directory and a link",
     "Enter wait:2000 Esc",
     {},
     {}},
};

TEST_F(HostileDirectory, ExactlyThePickedFilesChangeAndNothingOutsideTheDrive) {
    const Tree before = Everything();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const Outcome run = Run(c.keys + " Esc", {"*.ANS"});
        EXPECT_EQ(run.exitCode, 0);
        Tree expected = before;
        for (const std::string& name : c.removed) EXPECT_EQ(expected.erase(name), 1u) << name;
        for (const auto& [name, entry] : c.added) expected[name] = entry;
        const Tree after = Everything();
        EXPECT_EQ(after, expected);
        Lay();
    }
}

// The panel, the viewer and the delete all use the directory the list came
// from: after a mask with a path the path field shows that directory.
TEST_F(HostileDirectory, TypedMaskWithADirectoryMovesThePathField) {
    const Outcome run = Run("F5 \"sub\\*.ans\" Enter", {"*.ANS"});
    EXPECT_EQ(run.final.Field(24, 12, 65), "SUB\\");
    EXPECT_EQ(run.final.Field(1, 68, 10), "*.ANS");
    EXPECT_EQ(FindHighlight(run.final).name, "S ANS");
}

}  // namespace
}  // namespace browser_test

namespace browser_test {
namespace {

// A move from C:\SRC to C:\DST of the one file there, by a host name as
// machines bring them. A move whose target is taken, by its DOS name or by
// a host name alike but for case, is not made; any other keeps the host
// name byte for byte.
struct MoveCase {
    std::string what;
    std::string source;  // host name in SRC
    std::string taken;   // host name already in DST, or ""
    bool moved;
};

const std::vector<MoveCase> kMoveCases = {
    {"long name taken", "long name q.ans", "long name q.ans", false},
    {"long name taken in another case", "long name q.ans", "LONG NAME Q.ANS", false},
    {"8.3 name taken in another case", "A.ANS", "a.ans", false},
    {"DOS name taken by another long name", "long name q.ans", "long name other.ans", false},
    {"a name of 130 bytes", std::string(126, 'n') + ".ans", "", true},
    {"characters code page 437 lacks", "snow\u2603.ans", "", true},
    {"bytes that are no UTF-8", "bad\xff\xfe.ans", "", true},
    {"control characters", "ctl\x01\x1b[2J.ans", "", true},
    {"a name free but for a DOS name of its own", "Mixed Case.Ans", "mixed.ans", true},
};

class MoveNames : public BrowserRun {};

TEST_F(MoveNames, TargetsTakenAreLeftAndHostNamesSurvive) {
    const fs::path top = dir;
    int layout = 0;
    for (const MoveCase& c : kMoveCases) {
        SCOPED_TRACE(c.what);
        dir = top / ("layout" + std::to_string(++layout));
        BrowserRun::SetUp();
        File("SRC/" + c.source, "moved bytes");
        fs::create_directories(dir / "c/DST");
        if (!c.taken.empty()) File("DST/" + c.taken, "target bytes");
        const Tree before = TreeOf(dir / "c");
        const Outcome run = Run("Alt-M \"c:\\dst\" Enter Esc", {"SRC\\*.*"});
        EXPECT_EQ(run.exitCode, 0);
        Tree expected = before;
        if (c.moved) {
            expected.erase("SRC/" + c.source);
            expected["DST/" + c.source] = FileEntry("moved bytes");
        }
        EXPECT_EQ(TreeOf(dir / "c"), expected);
    }
}

}  // namespace
}  // namespace browser_test
