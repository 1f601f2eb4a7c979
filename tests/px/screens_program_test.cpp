// The built-in screens in the running program: the key list of F1 and the
// browser it gives back, the browser after a view, the exit picture.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "browser_run.h"
#include "px/shell/screens.h"

namespace browser_test {
namespace {

using ScreensRun = BrowserRun;

bool Shows(const Screen& screen, const std::array<uint8_t, px::kScreenBytes>& picture) {
    return screen.Valid() && std::memcmp(screen.cells.data(), picture.data(), picture.size()) == 0;
}

TEST_F(ScreensRun, HelpEndsOnAKeyOrAButtonAndGivesTheBrowserBack) {
    NumberedFiles(6);
    // Each way out of the key list, with the browser looked at before the
    // help, during it and after it.
    const char* kWaysOut[] = {"x", "Esc", "click:40,10", "rclick:40,10"};
    for (const char* wayOut : kWaysOut) {
        SCOPED_TRACE(wayOut);
        const std::string keys = "Down Down Space snap:" + SnapPath("before.bin") + " F1 snap:" +
                                 SnapPath("help.bin") + " " + wayOut + " snap:" +
                                 SnapPath("after.bin") + " Esc";
        const Outcome run = Run(keys);
        EXPECT_EQ(run.exitCode, 0);
        const Screen before = Snap("before.bin");
        ASSERT_TRUE(before.Valid());
        EXPECT_TRUE(Shows(Snap("help.bin"), px::HelpScreen));
        EXPECT_EQ(Snap("after.bin").cells.substr(0, 4000), before.cells.substr(0, 4000));
        EXPECT_EQ(FindHighlight(before).name, "F0004 OST");
    }
}

TEST_F(ScreensRun, ClickOnTheHelpLabelShowsTheKeyList) {
    NumberedFiles(2);
    const Outcome run = Run("click:5,1 snap:" + SnapPath("help.bin") + " x Esc");
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_TRUE(Shows(Snap("help.bin"), px::HelpScreen));
}

TEST_F(ScreensRun, ViewOnTheThirdPageComesBackToThatPage) {
    NumberedFiles(30);
    File("F0027.OST", "a picture\r\n");
    // Page 1 shows files 1-12; six Right moves put the highlight on file 27,
    // in the last column of the page of files 17-28.
    const Outcome run = Run("Right Right Right Right Right Right Down Down snap:" +
                            SnapPath("before.bin") + " Enter snap:" + SnapPath("view.bin") +
                            " Esc snap:" + SnapPath("after.bin") +
                            " Esc");
    EXPECT_EQ(run.exitCode, 0);
    const Screen before = Snap("before.bin");
    ASSERT_TRUE(before.Valid());
    EXPECT_EQ(before.Cell(18, 10), "F0017 OST");
    EXPECT_EQ(FindHighlight(before).name, "F0027 OST");
    const Screen view = Snap("view.bin");
    bool viewed = false;
    for (int row = 1; row <= 25; ++row) viewed = viewed || view.Field(row, 1, 80) == "a picture";
    EXPECT_TRUE(viewed);
    EXPECT_EQ(Snap("after.bin").cells.substr(0, 4000), before.cells.substr(0, 4000));
}

TEST_F(ScreensRun, ExitLeavesThePictureOnTheTopRowsAndTheCursorBelow) {
    const fs::path json = dir / "final.json";
    const Outcome run = Run("Esc", {}, {"--final", json.string()});
    EXPECT_EQ(run.exitCode, 0);
    ASSERT_TRUE(run.final.Valid());
    EXPECT_EQ(std::memcmp(run.final.cells.data(), px::ExitScreen.data(), px::kExitScreenBytes), 0);
    for (int row = 18; row <= 25; ++row) EXPECT_EQ(run.final.Field(row, 1, 80), "") << row;
    std::ifstream in(json);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    EXPECT_NE(text.find("\"cursor\":{\"row\":18,\"column\":1"), std::string::npos) << text;
}

}  // namespace
}  // namespace browser_test
