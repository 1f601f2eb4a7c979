// Drawing an article through the console into the capture buffer, and the
// window and position bar over it, on a bare machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "platform/video.h"
#include "reader/article_display.h"
#include "reader/article_table.h"
#include "reader_fixture.h"

namespace reader_test {
namespace {

using reader::ArticleTable;
using reader::CaptureBuffer;

// These tests draw articles with RenderArticle into CaptureBuffer, 80 character and attribute
// pairs to a row, and then read the buffer or text memory back. A data file in the fixture's
// directory has to exist before the drawing. ShowPage and DrawPositionBar work from the globals
// LineCount and TopLine, which the tests set by hand before calling them.
class Article : public ReaderMachine {
protected:
    void Intro(const std::vector<std::string>& lines) {
        WriteFile(dir.path() / "FENK-04.DAT", Section("INTRO", lines) + "\x1a" + Sauce());
    }
    const uint8_t* CaptureRow(int row) const { return CaptureBuffer.data() + row * 160; }
    // Drawn blanks still hold a character 32 and an attribute, so a row of 160 zero bytes is one
    // that nothing was written to.
    bool Untouched(int row) const {
        return std::all_of(CaptureRow(row), CaptureRow(row) + 160, [](uint8_t b) { return b == 0; });
    }
    std::string CaptureText(int row, int count) const {
        std::string text;
        for (int c = 0; c < count; ++c) text.push_back(static_cast<char>(CaptureRow(row)[c * 2]));
        return text;
    }
};

TEST_F(Article, EveryArticleOfTheIssueDrawsExactlyItsLineCount) {
    fs::copy_file(kBuiltDataFile, dir.path() / "FENK-04.DAT");
    for (int n = 1; n <= reader::kArticleCount; ++n) {
        const auto& article = ArticleTable[n - 1];
        SCOPED_TRACE(std::string(article.Key));
        // The articles are drawn one after another on one machine, so rows left over from a longer
        // article would fail the check below the last line.
        reader::RenderArticle(n);
        // Five blank rows, then one row per line; nothing after them.
        const int rows = 5 + article.LineCount;
        for (int row = 0; row < rows; ++row) ASSERT_FALSE(Untouched(row)) << "capture row " << row;
        EXPECT_TRUE(Untouched(rows)) << "more rows drawn than the article has lines";
        // The last line is the window's bottom row at the end: never left empty.
        EXPECT_NE(CaptureText(rows - 1, 80), std::string(80, ' ')) << "last line blank";
        // An all-zero DAC after the drawing shows that the palette was still black while the text
        // was written.
        std::array<uint8_t, 768> dac{};
        pc::ReadDac(dac);
        EXPECT_EQ(dac, (std::array<uint8_t, 768>{})) << "drawn while visible";
    }
}

TEST_F(Article, FirstLineLiesAboveTheWindowKeptOnPurpose) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 30; ++i) lines.push_back("\x1b[1;33mline " + std::to_string(i));
    Intro(lines);
    reader::RenderArticle(1);
    EXPECT_EQ(CaptureText(5, 6), "line 1");
    EXPECT_EQ(CaptureRow(5)[1], 0x0E);
    EXPECT_EQ(CaptureText(28, 7), "line 24");  // across the page boundary
    // Thirty lines fill capture rows 5 to 34, so row 35 is the first that must stay zero.
    EXPECT_TRUE(Untouched(35));

    reader::LineCount = 30;
    reader::TopLine = 1;
    reader::ShowPage();
    EXPECT_EQ(std::memcmp(pc::TextMemory() + 5 * 160, CaptureRow(6), 20 * 160), 0);
    EXPECT_EQ(pc::TextMemory()[5 * 160], 'l');
    EXPECT_EQ(pc::TextMemory()[5 * 160 + 10], '2');
}

TEST_F(Article, LongLineIsDrawnAsItsFirst255Characters) {
    Intro({std::string(300, 'x'), "next"});
    reader::RenderArticle(1);
    // 255 characters wrap over four rows: 80, 80, 80 and 15.
    EXPECT_EQ(CaptureText(5, 80) + CaptureText(6, 80) + CaptureText(7, 80), std::string(240, 'x'));
    EXPECT_EQ(CaptureText(8, 16), std::string(15, 'x') + " ");
    EXPECT_EQ(CaptureText(9, 4), "next");
}

TEST_F(Article, CaptureStopsAtTheEndOfItsBuffer) {
    std::vector<std::string> lines;
    for (int i = 1; i <= 400; ++i) lines.push_back("line " + std::to_string(i));
    Intro(lines);
    reader::RenderArticle(1);
    // Line k lands on capture row k + 4; row 369 is the buffer's last.
    EXPECT_EQ(CaptureText(reader::kCaptureRows - 1, 8), "line 365");
}

TEST_F(Article, EmptyOrMissingSectionShowsNoText) {
    // The second file has a marker for INTRO, but the blank after its semicolon keeps it from
    // counting, so the section is missing.
    for (const std::string& data :
         {Section("INTRO", {}), Section("DISC", {"not this"}) + "***-[INTRO]; \r\n"}) {
        WriteFile(dir.path() / "FENK-04.DAT", data + "\x1a" + Sauce());
        reader::RenderArticle(1);
        for (int row = 0; row < 5; ++row) EXPECT_FALSE(Untouched(row));
        EXPECT_TRUE(Untouched(5));
    }
}

TEST_F(Article, PositionBarFillsWithThePosition) {
    struct Case {
        int lineCount;
        int topLine;
        int filled;
    };
    std::vector<Case> cases = {
        {21, 1, 19},   // a short article starts full
        {219, 1, 0},
        {34, 1, 11},
        {204, 100, 10},
    };
    for (const auto& article : ArticleTable) cases.push_back({article.LineCount, article.LineCount - 20, 19});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.lineCount) + " lines at " + std::to_string(c.topLine));
        reader::LineCount = static_cast<uint8_t>(c.lineCount);
        reader::TopLine = static_cast<uint8_t>(c.topLine);
        reader::DrawPositionBar();
        // The bar starts in row 2, column 34, both counted from 0, with two bytes to a cell.
        const uint8_t* bar = pc::TextMemory() + 2 * 160 + 34 * 2;
        for (int i = 0; i < 19; ++i) {
            EXPECT_EQ(bar[i * 2], i < c.filled ? 219 : 178) << "cell " << i;
            EXPECT_EQ(bar[i * 2 + 1], i < c.filled ? 0x0E : 0x07) << "cell " << i;
        }
        EXPECT_EQ(bar[19 * 2], ' ') << "the bar is 19 cells long";
    }
}

}  // namespace
}  // namespace reader_test
