// The built reader run headless: the start-up refusals, the title, the
// menu's keys, the article window's keys and the end screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader/article_table.h"
#include "reader/stored_screens.h"
#include "reader_fixture.h"

namespace reader_test {
namespace {

using reader::ArticleTable;

class ReaderProgram : public testing::Test {
protected:
    void UseBuiltDataFile() { fs::copy_file(kBuiltDataFile, dir.path() / "FENK-04.DAT"); }
    ReaderRun Run(const std::string& keys) { return RunReader(dir.path(), keys); }
    // "snap:" of a file in the run's directory, and the screen it holds.
    std::string SnapTo(const std::string& name) { return "snap:" + (dir.path() / name).string(); }
    Screen Snapped(const std::string& name) { return Screen{ReadFile(dir.path() / name)}; }

    TempDir dir;
};

std::string Times(const std::string& key, int count) {
    std::string keys;
    for (int i = 0; i < count; ++i) keys += key + " ";
    return keys;
}

bool StartsWithScreen(const Screen& screen, const reader::StoredScreen& stored, std::size_t bytes) {
    return screen.cells.size() == 4000 &&
           std::memcmp(screen.cells.data(), reader::ScreenCells(stored), bytes) == 0;
}

bool BlankFrom(const Screen& screen, std::size_t byte) {
    for (std::size_t i = byte; i < screen.cells.size(); i += 2) {
        if (screen.cells[i] != ' ' || screen.cells[i + 1] != 0x07) return false;
    }
    return true;
}

TEST_F(ReaderProgram, RefusesToStartWithoutASoundDataFile) {
    struct Case {
        const char* name;
        std::string data;  // empty: no file
        int exitCode;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"missing", "", 100, "Error 234: FENK-04.DAT File Missing!"},
        {"sections without a record", Section("INTRO", std::vector<std::string>(40, "text")), 101,
         "Error 101: FENK-04.DAT Has Been Tampered With!"},
        {"shorter than a record", "SAUCE00", 101, "Error 101: FENK-04.DAT Has Been Tampered With!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove(dir.path() / "FENK-04.DAT");
        if (!c.data.empty()) WriteFile(dir.path() / "FENK-04.DAT", c.data);
        const ReaderRun run = Run("Enter");
        EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
        EXPECT_EQ(run.screen.Text(1, 1, static_cast<int>(c.message.size())), c.message);
        EXPECT_EQ(run.screen.Attr(1, 1), 0x07);
        EXPECT_EQ(run.CountTrace("beep 1000 200000"), 1) << run.trace;
        EXPECT_EQ(run.CountTrace("mode 03h"), 0) << "the screen was drawn";
        EXPECT_NE(run.json.find("\"cursor\":{\"row\":2,\"column\":1,\"visible\":true}"),
                  std::string::npos)
            << run.json;
    }
}

TEST_F(ReaderProgram, TitleFadesToTheMenuAndEscapeLeavesTheEndScreen) {
    UseBuiltDataFile();
    const ReaderRun run = Run(SnapTo("title.bin") + " a " + SnapTo("menu.bin") + " " +
                              SnapTo("menu.dac") + " Esc");
    EXPECT_EQ(run.exitCode, 255) << run.stderrText;

    const Screen title = Snapped("title.bin");
    EXPECT_TRUE(StartsWithScreen(title, reader::TitleScreen, 3000));
    EXPECT_TRUE(BlankFrom(title, 3000));

    const Screen menu = Snapped("menu.bin");
    EXPECT_TRUE(StartsWithScreen(menu, reader::MenuScreen, 14 * 160));
    EXPECT_EQ(menu.Text(15, 45, 33), ArticleTable[0].MenuText);
    // Faded in to the palette the title was shown in: the text mode's own.
    EXPECT_EQ(ReadFile(dir.path() / "menu.dac"), run.dac);
    EXPECT_EQ(run.dac.size(), 768u);

    // Fade out and fade in, nothing else on the DAC ports.
    EXPECT_EQ(run.CountTrace("dac-port 0 256"), 64 + 101);
    EXPECT_TRUE(StartsWithScreen(run.screen, reader::EndScreen, 3000));
    EXPECT_TRUE(BlankFrom(run.screen, 3000));
    // The DOS prompt comes back on row 19, under the end screen.
    EXPECT_NE(run.json.find("\"cursor\":{\"row\":19,\"column\":1,\"visible\":true}"),
              std::string::npos)
        << run.json;
}

// Only the first 60 cells of row 19 are shown, yet the tagline there sits
// on the screen's axis, under the logo: it must fit in the cells shown.
TEST(ReaderTitle, TaglineIsCentredOnTheScreenWithinTheCellsShown) {
    const auto* cells = reinterpret_cast<const char*>(reader::ScreenCells(reader::TitleScreen));
    const Screen title{std::string(cells, reader::kScreenBytes)};
    int first = 0;
    int last = 0;
    for (int column = 1; column <= 80; ++column) {
        if (title.Char(19, column) == ' ') continue;
        if (first == 0) first = column;
        last = column;
    }
    ASSERT_NE(first, 0) << "no tagline on row 19";
    EXPECT_LE(last, 60) << "the tagline runs past the cells shown";
    // As many blanks on either side, one more on the right for an odd length.
    const int left = first - 1;
    const int right = 80 - last;
    EXPECT_TRUE(right == left || right == left + 1) << left << " blanks left, " << right << " right";
}

TEST_F(ReaderProgram, TitleWaitsTwoAndAHalfSecondsUnlessAKeyComes) {
    UseBuiltDataFile();
    const ReaderRun waited = Run("wait:20000 x Esc");
    EXPECT_EQ(waited.exitCode, 255);
    EXPECT_EQ(waited.CountTrace("wait 1000\n"), 2500);

    const ReaderRun cut = Run("x Esc");
    EXPECT_EQ(cut.exitCode, 255);
    EXPECT_LT(cut.CountTrace("wait 1000\n"), 10);
}

TEST_F(ReaderProgram, KeysTypedDuringTheTitleAndTheFadesAreDropped) {
    UseBuiltDataFile();
    const ReaderRun run = Run("x !Down !Down " + SnapTo("menu.bin") + " Esc");
    EXPECT_EQ(run.exitCode, 255);
    EXPECT_EQ(Snapped("menu.bin").Attr(15, 45), 0x0E);
}

// The list shows articles first to first + 6, the highlight is on row
// menuRow, the marker beside the list on the row of the highlighted article.
void ExpectMenu(const Screen& menu, int first, int menuRow) {
    for (int i = 0; i < 7; ++i) {
        const int row = 15 + i;
        EXPECT_EQ(menu.Text(row, 45, 33), ArticleTable[first - 1 + i].MenuText) << "row " << row;
        EXPECT_EQ(menu.Attr(row, 45), row == menuRow ? 0x0E : 0x05) << "row " << row;
        EXPECT_EQ(menu.Attr(row, 77), row == menuRow ? 0x0E : 0x05) << "row " << row;
    }
    const int article = first + menuRow - 15;
    const int markerRow = article <= 4 ? 17 : article <= 9 ? 18 : 19;
    for (int row = 17; row <= 19; ++row) {
        const uint8_t expected = row == markerRow ? 219 : 176;
        EXPECT_EQ(menu.Char(row, 43), expected) << "marker row " << row;
        EXPECT_EQ(menu.Char(row, 79), expected) << "marker row " << row;
        EXPECT_EQ(menu.Attr(row, 43), 0x0F);
    }
}

TEST_F(ReaderProgram, MenuKeysMoveTheHighlightAndScrollTheList) {
    UseBuiltDataFile();
    struct Case {
        std::string keys;
        int first;
        int menuRow;
    };
    const std::vector<Case> cases = {
        {"", 1, 15},
        {"Up", 1, 15},
        {Times("Down", 3), 1, 18},  // article 4: marker on row 17
        {Times("Down", 4), 1, 19},  // article 5: marker on row 18
        {Times("Down", 6), 1, 21},
        {Times("Down", 7), 2, 21},  // the seventh scrolls the list once
        {Times("Down", 8), 3, 21},  // article 9: marker on row 18
        {Times("Down", 9), 4, 21},  // article 10: marker on row 19
        {"End", 7, 21},
        {"End Down", 7, 21},
        {"End Up", 7, 20},
        {"End " + Times("Up", 7), 6, 15},
        {"End Home", 1, 15},
        {"Down Space PgDn PgUp F1 x Left Right Tab", 1, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("keys: " + c.keys);
        const ReaderRun run = Run("x " + c.keys + " " + SnapTo("menu.bin") + " Esc");
        EXPECT_EQ(run.exitCode, 255);
        ExpectMenu(Snapped("menu.bin"), c.first, c.menuRow);
    }
}

TEST_F(ReaderProgram, EscapeInAnArticleReturnsToTheSameArticleWithoutAFade) {
    UseBuiltDataFile();
    const ReaderRun run = Run("x Down Down Enter End Esc " + SnapTo("menu.bin") + " Esc");
    EXPECT_EQ(run.exitCode, 255);
    ExpectMenu(Snapped("menu.bin"), 1, 17);
    // Fade out, fade in, and the black palette of the one article.
    EXPECT_EQ(run.CountTrace("dac-port 0 256"), 64 + 101 + 1);
}

// The bar on row 3: filled cells of a full block in yellow, then dark
// shades in light grey, 19 in all.
void ExpectBar(const Screen& screen, int filled) {
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(screen.Char(3, 35 + i), i < filled ? 219 : 178) << "bar cell " << i;
        EXPECT_EQ(screen.Attr(3, 35 + i), i < filled ? 0x0E : 0x07) << "bar cell " << i;
    }
}

TEST_F(ReaderProgram, ShortArticleCannotMove) {
    UseBuiltDataFile();
    ASSERT_EQ(ArticleTable[4].LineCount, 21);
    const ReaderRun run = Run("x " + Times("Down", 4) + "Enter " + SnapTo("start.bin") +
                              " Down Up PgDn PgUp End Home Space " + SnapTo("after.bin") +
                              " Esc Esc");
    EXPECT_EQ(run.exitCode, 255);
    const Screen start = Snapped("start.bin");
    EXPECT_EQ(start.cells, Snapped("after.bin").cells);
    ExpectBar(start, 19);
    EXPECT_TRUE(StartsWithScreen(start, reader::ArticleHeader, 2 * 160));
}

TEST_F(ReaderProgram, ArticleWindowKeys) {
    UseBuiltDataFile();
    ASSERT_EQ(ArticleTable[0].LineCount, 34);  // positions 1 to 14
    const ReaderRun run = Run(
        "x Enter " + SnapTo("top.bin") + " End " + SnapTo("end.bin") + " Down " +
        SnapTo("end_down.bin") + " Up " + SnapTo("at13.bin") + " Home " + Times("Down", 9) +
        "PgDn " + SnapTo("pgdn_from_10.bin") + " Home " + Times("Down", 6) + "PgUp " +
        SnapTo("pgup_from_7.bin") + " Space " + SnapTo("space.bin") + " Home " +
        SnapTo("home.bin") + " Esc Esc");
    EXPECT_EQ(run.exitCode, 255) << run.stderrText;
    const Screen top = Snapped("top.bin");
    const Screen end = Snapped("end.bin");
    ASSERT_NE(top.cells, end.cells);
    ExpectBar(top, 11);  // (1 + 20) * 100 div 34 div 5 - 1
    ExpectBar(end, 19);
    EXPECT_EQ(Snapped("end_down.bin").cells, end.cells) << "Down at the last position";
    EXPECT_NE(Snapped("at13.bin").cells, end.cells);
    EXPECT_EQ(Snapped("pgdn_from_10.bin").cells, end.cells) << "PgDn four rows before the end";
    EXPECT_EQ(Snapped("pgup_from_7.bin").cells, top.cells) << "PgUp from 7 stops at 1";
    EXPECT_EQ(Snapped("space.bin").cells, end.cells);
    EXPECT_EQ(Snapped("home.bin").cells, top.cells);
}

TEST_F(ReaderProgram, AKeyStopsAGlideAndIsDropped) {
    UseBuiltDataFile();
    ASSERT_EQ(ArticleTable[8].LineCount, 219);
    const std::string toYouSaid = "x End " + Times("Up", 4) + "Enter ";
    const ReaderRun run = Run(toYouSaid + SnapTo("top.bin") + " Space !Down " +
                              SnapTo("stopped.bin") + " Esc Esc");
    EXPECT_EQ(run.exitCode, 255);
    const Screen top = Snapped("top.bin");
    ExpectBar(top, 0);
    EXPECT_EQ(Snapped("stopped.bin").cells, top.cells);
}

}  // namespace
}  // namespace reader_test
