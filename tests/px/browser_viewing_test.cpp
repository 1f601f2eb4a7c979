// Enter in the browser with the slide show off and on, tags or none; the
// browser after the view and after the key list.
#include <string>
#include <vector>

#include "browser_run.h"

namespace browser_test {
namespace {

class Viewing : public BrowserRun {
protected:
    // Five one-line pictures "picture 1" to "picture 5".
    void SetUp() override {
        BrowserRun::SetUp();
        for (int i = 1; i <= 5; ++i) File("P" + std::to_string(i) + ".OST", "picture " + std::to_string(i) + "\r\n");
    }
    // The picture number the screen shows, or 0.
    static int PictureShown(const Screen& screen) {
        for (int row = 1; row <= 25; ++row) {
            std::string text = screen.Field(row, 1, 12);
            if (text.rfind("picture ", 0) == 0 && text.size() == 9) return text[8] - '0';
        }
        return 0;
    }
};

// Files 2 and 5 tagged, the highlight back on file 3.
const std::string kTagTwoAndFive = "Down Space Down Down Space Up Up";

TEST_F(Viewing, WhichFilesEnterShows) {
    struct Case {
        std::string keys;  // the final screen is the viewer's, waiting
        int shown;
    };
    const std::vector<Case> cases = {
        {kTagTwoAndFive + " Enter", 3},                  // slide show off: the highlighted file
        {"F6 Down Down Enter", 3},                       // on, nothing tagged: the highlighted file
        {"F6 " + kTagTwoAndFive + " Enter", 2},          // on: the first tagged file
        {"F6 " + kTagTwoAndFive + " Enter Enter", 5},    // and the next one after it
    };
    for (const Case& c : cases) {
        Outcome run = Run(c.keys);
        EXPECT_EQ(run.exitCode, 124) << c.keys;
        EXPECT_EQ(PictureShown(run.final), c.shown) << c.keys;
    }
}

TEST_F(Viewing, TheBrowserComesBackAfterTheLastFile) {
    for (const std::string& view : {kTagTwoAndFive + " Enter Enter", "F6 " + kTagTwoAndFive + " Enter Esc",
                                    "F6 " + kTagTwoAndFive + " Enter Enter Enter"}) {
        Outcome run = Run(view);
        EXPECT_EQ(PictureShown(run.final), 0) << view;
        EXPECT_EQ(FindHighlight(run.final).name, "P3 OST") << view;
        EXPECT_EQ(CellStates(run.final), (std::vector<std::string>{".y.", "y..", "H..", "..."})) << view;
        EXPECT_EQ(run.final.Field(1, 3, 7), "F1 Help") << view;
    }
}

TEST_F(Viewing, HelpComesBackUnchanged) {
    Outcome run = Run(kTagTwoAndFive + " snap:" + SnapPath("before.bin") + " F1 snap:" + SnapPath("help.bin") +
                      " Down");
    EXPECT_EQ(Snap("help.bin").Field(21, 25, 29), "- Press Any Key To Continue -");
    EXPECT_EQ(AllChars(run.final), AllChars(Snap("before.bin")));
    EXPECT_EQ(CellStates(run.final), CellStates(Snap("before.bin")));
}

}  // namespace
}  // namespace browser_test
