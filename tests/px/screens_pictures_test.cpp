// The built-in pictures: every label at its cell and colour, every field
// the program fills left blank, the fixed rows of the key list and of the
// exit picture.
#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "px/shell/screens.h"

namespace {

// Gives the tests one way to read a picture by row and column, both counted from 1 as on the
// screen, from a byte span laid out as 160 bytes a row. It holds a view and copies nothing, so the
// picture must outlive it. Neither accessor checks its range: a row below the picture's last, such
// as row 18 of the 17-row exit picture, would read past the span.
struct Cells {
    std::span<const uint8_t> bytes;
    // A cell is two bytes, the character first and its attribute next: row 2, column 3 gives 160 +
    // 4, so the character is byte 164 and the attribute byte 165.
    uint8_t Char(int row, int column) const { return bytes[(row - 1) * 160 + (column - 1) * 2]; }
    uint8_t Attr(int row, int column) const { return bytes[(row - 1) * 160 + (column - 1) * 2 + 1]; }
};

// A text at (row, column), code page 437, all of it in one attribute.
struct Label {
    int row;
    int column;
    std::string_view text;
    uint8_t attribute;
};

// Compares every cell of each label, including the spaces inside the text, and the whole attribute
// byte. EXPECT rather than ASSERT lets one run report all the wrong cells.
void ExpectLabels(const Cells& picture, std::span<const Label> labels) {
    for (const Label& label : labels) {
        for (std::size_t i = 0; i < label.text.size(); ++i) {
            const int column = label.column + static_cast<int>(i);
            // The cast matters for codes above 7Fh: where char is signed, B2h would otherwise
            // compare as a negative number and never equal the byte in the picture.
            EXPECT_EQ(picture.Char(label.row, column), static_cast<uint8_t>(label.text[i]))
                << "\"" << label.text << "\" at row " << label.row << ", column " << column;
            EXPECT_EQ(picture.Attr(label.row, column), label.attribute)
                << "\"" << label.text << "\" at row " << label.row << ", column " << column;
        }
    }
}

// A field the program writes: blanks, and the background it is drawn on.
struct Field {
    const char* name;
    int row;
    int column;
    int width;
    // The high four bits of the attribute, so 7 stands for 70h to 7Fh. The foreground is left out,
    // because a blank doesn't show it.
    uint8_t background;
};

// The end column is exclusive: the path field, column 12 and width 65, covers columns 12 to 76 and
// stops just before the bracket at 77.
void ExpectBlankFields(const Cells& picture, std::span<const Field> fields) {
    for (const Field& field : fields) {
        for (int column = field.column; column < field.column + field.width; ++column) {
            EXPECT_EQ(picture.Char(field.row, column), ' ')
                << field.name << ": row " << field.row << ", column " << column;
            EXPECT_EQ(picture.Attr(field.row, column) >> 4, field.background)
                << field.name << ": row " << field.row << ", column " << column;
        }
    }
}

// Takes a row as empty when it is all spaces on black; the foreground bits may hold anything.
void ExpectEmptyRow(const Cells& picture, int row) {
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(picture.Char(row, column), ' ') << "row " << row << ", column " << column;
        EXPECT_EQ(picture.Attr(row, column) >> 4, 0) << "row " << row << ", column " << column;
    }
}

// The spans take only the address and size of the arrays, so building them doesn't depend on the
// pictures' contents being initialised first.
const Cells kMain{px::MainScreen};
const Cells kHelp{px::HelpScreen};
const Cells kExit{px::ExitScreen};

TEST(MainScreen, StatusBarsCarryTheKeyNamesAndLabels) {
    // A label's leading space is part of its text, so the cell after a key name is checked as
    // well: F1 fills columns 3 and 4, and " Help" starts at 5 in the label colour.
    constexpr Label kLabels[] = {
        {1, 3, "F1", 0x74},   {1, 5, " Help", 0x70},          {1, 28, "F3", 0x74},
        {1, 30, " Scrollback [", 0x70}, {1, 51, "]", 0x70},    {1, 54, "F5", 0x74},
        {1, 56, " File Mask [", 0x70},  {1, 78, "]", 0x70},    {2, 3, "F2", 0x74},
        {2, 5, " Display Mode [", 0x70}, {2, 25, "]", 0x70},   {2, 28, "F4", 0x74},
        {2, 30, " Speed [", 0x70},      {2, 39, "]", 0x70},    {2, 54, "F6", 0x74},
        {2, 56, " Slide Show [", 0x70}, {2, 77, "]", 0x70},    {24, 3, "F7", 0x74},
        {24, 5, " Path [", 0x70},       {24, 77, "]", 0x70},   {25, 3, "I", 0x74},
        {25, 4, " Ice Color [", 0x70},  {25, 24, "]", 0x70},   {25, 26, "G", 0x74},
        {25, 27, " Grey Scale [", 0x70}, {25, 48, "]", 0x70},  {25, 50, "A", 0x74},
        {25, 51, " Ascii [", 0x70},     {25, 67, "]", 0x70},   {25, 70, "ESC", 0x74},
        {25, 73, " Quit", 0x70},
    };
    ExpectLabels(kMain, kLabels);
    // The labels leave gaps, so this pass checks the grey background across the full width of the
    // four bars, fields and end cells included.
    for (int row : {1, 2, 24, 25}) {
        for (int column = 1; column <= 80; ++column) {
            EXPECT_EQ(kMain.Attr(row, column) >> 4, 7) << "row " << row << ", column " << column;
        }
        EXPECT_EQ(kMain.Char(row, 1), 0xB0) << "row " << row;
        EXPECT_EQ(kMain.Char(row, 80), 0xB0) << "row " << row;
    }
}

TEST(MainScreen, PanelNameAndScaleLabels) {
    constexpr Label kLabels[] = {
        {5, 52, "P e m b r i x", 0x0F}, {5, 66, "V3.0", 0x07},
        {9, 55, "Time:", 0x07},         {10, 55, "Date:", 0x07}, {11, 55, "Size:", 0x07},
        {11, 12, "0%", 0x0F},           {11, 25, "50%", 0x0F},   {11, 38, "100%", 0x0F},
        {12, 12, "\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2"
                 "\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2", 0x07},
    };
    ExpectLabels(kMain, kLabels);
    // The divider between description and artist is drawn.
    EXPECT_NE(kMain.Char(15, 46), ' ');
}

TEST(MainScreen, FieldsTheProgramFillsAreBlank) {
    // The nine status fields must stay first, because the loop at the end of the test picks them
    // by position with first(9). A status field added here has to go before "time", and that count
    // has to grow with it.
    constexpr Field kFields[] = {
        {"scrollback", 1, 43, 8, 7},   {"file mask", 1, 68, 10, 7}, {"display mode", 2, 20, 5, 7},
        {"speed", 2, 38, 1, 7},        {"slide show", 2, 69, 8, 7}, {"path", 24, 12, 65, 7},
        {"ice colour", 25, 16, 8, 7},  {"grey scale", 25, 40, 8, 7}, {"ascii", 25, 59, 8, 7},
        {"time", 9, 61, 8, 0},         {"date", 10, 61, 8, 0},      {"size", 11, 61, 8, 0},
        {"description", 15, 9, 36, 0}, {"artist", 15, 48, 20, 0},
    };
    ExpectBlankFields(kMain, kFields);
    // The status fields are drawn in the colour the program writes them in.
    for (const Field& field : std::span(kFields).first(9)) {
        for (int column = field.column; column < field.column + field.width; ++column) {
            EXPECT_EQ(kMain.Attr(field.row, column), 0x7F) << field.name << ", column " << column;
        }
    }
}

TEST(MainScreen, ListCellsAndTheirHighlightsAreBlankOnBlack) {
    // Each cell's highlight runs from one column left of the name to one
    // right of the extension: 14 cells.
    for (int row = 18; row <= 21; ++row) {
        // With the column to the left included, the three highlights cover columns 9 to 22, 33 to
        // 46 and 57 to 70, so they never overlap.
        for (int column : {10, 34, 58}) {
            const Field cell{"list cell", row, column - 1, 14, 0};
            ExpectBlankFields(kMain, {&cell, 1});
        }
    }
    ExpectEmptyRow(kMain, 13);
    ExpectEmptyRow(kMain, 23);
}

TEST(HelpScreen, KeyListInItsBox) {
    // Most texts begin with the blank after the key name. "Scrollback" and "iCE Color" start at
    // column 33 instead, because the cells between key and text hold block characters, which are
    // checked separately below.
    constexpr Label kKeys[] = {
        {4, 30, "F1", 0x74},     {4, 32, " Help", 0x70},
        {5, 30, "F2", 0x74},     {5, 32, " Display Mode", 0x70},
        {6, 30, "F3", 0x74},     {6, 33, "Scrollback", 0x70},
        {7, 30, "F4", 0x74},     {7, 32, " Speed", 0x70},
        {8, 30, "F5", 0x74},     {8, 32, " File Mask", 0x70},
        {9, 30, "F6", 0x74},     {9, 32, " Slide Show", 0x70},
        {10, 30, "F7", 0x74},    {10, 32, " Path", 0x70},
        {11, 30, "G", 0x74},     {11, 31, "  Grey Scale", 0x70},
        {12, 30, "A", 0x74},     {12, 31, "  ASCII", 0x70},
        {13, 30, "I", 0x74},     {13, 33, "iCE Color", 0x70},
        {14, 30, "ALT-D", 0x74}, {14, 35, " Del Tagged Files", 0x70},
        {15, 30, "ALT-C", 0x74}, {15, 35, " Copy Tagged Files", 0x70},
        {16, 30, "ALT-M", 0x74}, {16, 35, " Move Tagged Files", 0x70},
        {17, 30, "ESC", 0x74},   {17, 33, " Exit Pembrix", 0x70},
        {21, 25, "- Press Any Key To Continue -", 0x0F},
    };
    ExpectLabels(kHelp, kKeys);
    // Block characters stand where the list has no blank: after F3 and I.
    auto isBlock = [](uint8_t c) { return (c >= 0xDB && c <= 0xDF) || (c >= 0xB0 && c <= 0xB2); };
    EXPECT_TRUE(isBlock(kHelp.Char(6, 32)));
    EXPECT_TRUE(isBlock(kHelp.Char(13, 31)));
    EXPECT_TRUE(isBlock(kHelp.Char(13, 32)));
    // Grey inside the box around its decoration; nothing outside it but the
    // prompt.
    for (int row = 1; row <= 25; ++row) {
        for (int column = 1; column <= 80; ++column) {
            const bool inBox = row >= 3 && row <= 19 && column >= 22 && column <= 57;
            const bool inside = row >= 4 && row <= 18 && column >= 23 && column <= 56;
            // 29 is the length of the prompt in the table above, making its columns 25 to 53. If
            // that text changes length, this number must follow, or its last cells are tested as
            // empty screen.
            const bool prompt = row == 21 && column >= 25 && column < 25 + 29;
            // Two kinds of cell pass through unchecked: the box's one-cell border, as at row 3,
            // column 22, and anything other than a space inside it, which is either a label tested
            // above or decoration.
            if (inside && kHelp.Char(row, column) == ' ') {
                EXPECT_EQ(kHelp.Attr(row, column) >> 4, 7) << "row " << row << ", column " << column;
            } else if (!inBox && !prompt) {
                EXPECT_EQ(kHelp.Char(row, column), ' ') << "row " << row << ", column " << column;
                EXPECT_EQ(kHelp.Attr(row, column) >> 4, 0) << "row " << row << ", column " << column;
            }
        }
    }
}

TEST(ExitScreen, NameFadesAndRulesFrameTheCredits) {
    constexpr std::string_view kLetters = "PEMBRIX";
    // The brightness of 0Fh, 07h and 08h, in that order.
    auto rank = [](uint8_t attribute) {
        return attribute == 0x0F ? 0 : attribute == 0x07 ? 1 : attribute == 0x08 ? 2 : -1;
    };
    // Ranks may stay equal or rise from letter to letter, but never fall. Starting at 0 also makes
    // an unlisted attribute, rank -1, fail on the first letter.
    int previous = 0;
    for (int i = 0; i < 7; ++i) {
        const int column = 24 + i * 3;
        EXPECT_EQ(kExit.Char(13, column), kLetters[i]);
        EXPECT_EQ(kExit.Char(13, column + 1), ' ');
        EXPECT_EQ(kExit.Char(13, column + 2), ' ');
        const int now = rank(kExit.Attr(13, column));
        EXPECT_GE(now, previous) << "letter " << kLetters[i];
        previous = now;
    }
    // Without these two ends a name in a single colour would pass the loop, since equal ranks are
    // allowed. The last letter stands at 24 + 6 * 3 = 42.
    EXPECT_EQ(kExit.Attr(13, 24), 0x0F);
    EXPECT_EQ(kExit.Attr(13, 42), 0x08);
    // The temporary list lives until the call ends, which is long enough for the span that refers
    // to it.
    ExpectLabels(kExit, std::initializer_list<Label>{{13, 45, "v3.0", 0x08}});

    for (int row : {15, 17}) {
        // The rules stop one cell short of the right edge; column 80 is tested as a space after
        // the loop.
        for (int column = 1; column <= 79; ++column) {
            EXPECT_EQ(kExit.Char(row, column), 0xC4) << "row " << row << ", column " << column;
            EXPECT_EQ(kExit.Attr(row, column), 0x08) << "row " << row << ", column " << column;
        }
        EXPECT_EQ(kExit.Char(row, 80), ' ');
    }
    int credits = 0;
    for (int column = 1; column <= 80; ++column) {
        if (kExit.Char(16, column) == ' ') continue;
        ++credits;
        const uint8_t attribute = kExit.Attr(16, column);
        EXPECT_TRUE(attribute == 0x0F || attribute == 0x07) << "column " << column;
    }
    // The loop skips blanks, so an empty row would pass it; the count makes sure that text is
    // there.
    EXPECT_GT(credits, 20);
    ExpectEmptyRow(kExit, 14);
}

TEST(ExitScreen, LogoIsGreyWhiteAndDarkGreyOnBlack) {
    int drawn = 0;
    for (int row = 1; row <= 12; ++row) {
        for (int column = 1; column <= 80; ++column) {
            if (kExit.Char(row, column) == ' ') continue;
            ++drawn;
            const uint8_t attribute = kExit.Attr(row, column);
            // The attribute is split so that each half is judged alone: 08h gives foreground 8 on
            // background 0 and passes, while 78h has the same foreground but fails on background
            // 7.
            const uint8_t foreground = attribute & 0x0F;
            const uint8_t background = attribute >> 4;
            EXPECT_TRUE(foreground == 0x0F || foreground == 0x07 || foreground == 0x08)
                << "row " << row << ", column " << column;
            EXPECT_EQ(background, 0) << "row " << row << ", column " << column;
        }
    }
    // Guards against a blank or nearly blank logo, for which the loops would have little or
    // nothing to check.
    EXPECT_GT(drawn, 200);
}

}  // namespace
