// The thirteen articles in menu order: the section key of each in
// FENK-04.DAT, its menu text and its line count, which bounds scrolling.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace reader {

constexpr int kArticleCount = 13;
constexpr int kMenuTextLength = 33;

struct ArticleSection {
    std::string_view Key;
    uint8_t LineCount = 0;
};

// Fixed by the program; the articles are checked against it when
// the data file is assembled.
inline constexpr std::array<ArticleSection, kArticleCount> ArticleSections{{
    {"INTRO", 34},
    {"DISC", 38},
    {"CLASS1", 136},
    {"ADDICT", 35},
    {"CRAP", 21},
    {"LOGO", 50},
    {"FONTS", 204},
    {"PROMO", 21},
    {"YOUSAID", 219},
    {"PREDICT", 21},
    {"MEMBER", 33},
    {"FANMAIL", 21},
    {"NEXT", 21},
}};

struct ArticleRow {
    std::string_view Key;
    std::string_view MenuText;  // kMenuTextLength CP437 characters
    uint8_t LineCount = 0;
};

// Rows 1 to 13 at indices 0 to 12; the menu texts are the issue's, compiled
// in from reader/issue/menu.txt.
extern const std::array<ArticleRow, kArticleCount> ArticleTable;

}  // namespace reader
