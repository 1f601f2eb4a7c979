// assemble_issue ISSUE_DIR DATA_FILE SCREENS_CPP
//
// Builds the issue from its editable sources: the data file FENK-04.DAT and
// a C++ source holding ArticleTable (with the menu texts) and the four
// stored screens. Refuses, with a message naming file and line, anything
// that would not come out as the reader expects; then nothing is written.
//
// Sources (UTF-8, LF line ends; every character a code page 437 glyph
// written as its Unicode equivalent):
//
//   menu.txt
//     13 lines, the menu texts in menu order, exactly 33 characters each.
//
//   articles/NN-KEY.ans.txt     NN = 01..13, KEY = the section key
//     One source line per article line, exactly as many lines as the
//     article's line count. "\e" is the escape character 27, "\\" a
//     backslash. Colours by ESC [ ... m only, at most 79 visible
//     characters, so that each line draws exactly one screen row, and at
//     most 255 bytes with its sequences, the longest line the reader reads.
//
//   screens/{title,menu,header,end}.scr
//     Screen sources of 25 rows (tools/screen_source.h).
//
// Data file: for each article in ArticleTable order the marker line
// "***-[KEY];", its lines and "***-[END];", all ending in CR LF, in CP437;
// then the end-of-file mark 26 and a 128-byte SAUCE record.

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "reader/article_table.h"
#include "reader/stored_screens.h"
#include "tools/screen_source.h"

namespace {

namespace fs = std::filesystem;

using screen_source::DecodeUtf8;
using screen_source::ReadWholeFile;
using screen_source::Refuse;
using screen_source::SplitLines;
using screen_source::ToCp437;

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;
constexpr int kMaxVisibleColumns = 79;
constexpr std::size_t kMaxLineBytes = 255;
constexpr uint8_t kEscape = 27;
constexpr uint8_t kEndOfFileMark = 26;

// The record at the end of the data file: ours, in the usual layout.
constexpr const char* kSauceTitle = "Fenk #4";
constexpr const char* kSauceAuthor = "Fenk Staff";
constexpr const char* kSauceGroup = "Fenk";
constexpr const char* kSauceDate = "19960401";
constexpr const char* kSauceFont = "IBM VGA";

// Bytes the console acts on instead of drawing them, and the end-of-file
// mark, which would end the data file's text early.
void RefuseControlByte(uint8_t b, const fs::path& file, std::size_t line) {
    constexpr std::array<uint8_t, 6> kActedOn{7, 8, 9, 10, 13, kEndOfFileMark};
    for (uint8_t c : kActedOn) {
        if (b == c) Refuse(file, line, "holds a glyph the console would act on (code " +
                                           std::to_string(b) + ")");
    }
}

// ---- Menu texts.

std::array<std::string, reader::kArticleCount> ReadMenuTexts(const fs::path& file) {
    const auto lines = SplitLines(ReadWholeFile(file));
    if (lines.size() != reader::kArticleCount) {
        Refuse(file, 0, "has " + std::to_string(lines.size()) + " lines, expected " +
                            std::to_string(reader::kArticleCount));
    }
    std::array<std::string, reader::kArticleCount> texts;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u32string glyphs = DecodeUtf8(lines[i], file, i + 1);
        if (glyphs.size() != reader::kMenuTextLength) {
            Refuse(file, i + 1, "menu text has " + std::to_string(glyphs.size()) +
                                    " characters, expected " +
                                    std::to_string(reader::kMenuTextLength));
        }
        for (char32_t c : glyphs) {
            const uint8_t b = ToCp437(c, file, i + 1);
            RefuseControlByte(b, file, i + 1);
            texts[i].push_back(static_cast<char>(b));
        }
    }
    return texts;
}

// ---- Articles.

// One source line to CP437 bytes, with "\e" and "\\" resolved.
std::string ArticleLineBytes(const std::string& source, const fs::path& file, std::size_t line) {
    const std::u32string glyphs = DecodeUtf8(source, file, line);
    std::string bytes;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        if (glyphs[i] == U'\\') {
            const char32_t next = i + 1 < glyphs.size() ? glyphs[i + 1] : 0;
            if (next == U'e') {
                bytes.push_back(static_cast<char>(kEscape));
            } else if (next == U'\\') {
                bytes.push_back('\\');
            } else {
                Refuse(file, line, "a backslash must be written \\\\ (or \\e for escape)");
            }
            ++i;
            continue;
        }
        const uint8_t b = ToCp437(glyphs[i], file, line);
        RefuseControlByte(b, file, line);
        if (b == kEscape) Refuse(file, line, "the escape character must be written \\e");
        bytes.push_back(static_cast<char>(b));
    }
    return bytes;
}

// A line must draw exactly one screen row: colour sequences only and at
// most 79 visible characters.
void CheckOneRow(const std::string& bytes, const fs::path& file, std::size_t line) {
    int visible = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (static_cast<uint8_t>(bytes[i]) != kEscape) {
            ++visible;
            continue;
        }
        std::size_t end = i + 1;
        if (end >= bytes.size() || bytes[end] != '[') {
            Refuse(file, line, "escape not followed by [");
        }
        ++end;
        while (end < bytes.size() && ((bytes[end] >= '0' && bytes[end] <= '9') || bytes[end] == ';')) {
            ++end;
        }
        if (end >= bytes.size() || bytes[end] != 'm') {
            Refuse(file, line, "only colour sequences (\\e[...m) may be used");
        }
        i = end;
    }
    if (visible > kMaxVisibleColumns) {
        Refuse(file, line, std::to_string(visible) + " visible characters, at most " +
                               std::to_string(kMaxVisibleColumns));
    }
}

fs::path ArticlePath(const fs::path& issue, int number, std::string_view key) {
    char name[64] = {};
    std::snprintf(name, sizeof name, "%02d-%.*s.ans.txt", number, static_cast<int>(key.size()),
                  key.data());
    return issue / "articles" / name;
}

std::vector<std::string> ReadArticle(const fs::path& file, const reader::ArticleSection& section) {
    const auto lines = SplitLines(ReadWholeFile(file));
    if (lines.size() != section.LineCount) {
        Refuse(file, 0, "has " + std::to_string(lines.size()) + " lines, the article " +
                            std::string(section.Key) + " has " +
                            std::to_string(section.LineCount));
    }
    std::vector<std::string> out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string bytes = ArticleLineBytes(lines[i], file, i + 1);
        if (bytes.starts_with("***-[")) Refuse(file, i + 1, "looks like a section marker");
        if (bytes.size() > kMaxLineBytes) {
            Refuse(file, i + 1, std::to_string(bytes.size()) +
                                    " bytes in the data file, at most 255 (the reader cuts the rest)");
        }
        CheckOneRow(bytes, file, i + 1);
        out.push_back(std::move(bytes));
    }
    return out;
}

// ---- Stored screens.

// The screen's description (columns, rows, cell bytes) and its cells.
reader::StoredScreen ReadScreen(const fs::path& file) {
    const std::vector<uint8_t> cells = screen_source::ReadScreenCells(file, kScreenRows);
    reader::StoredScreen screen{};
    const uint16_t description[3] = {kScreenColumns, kScreenRows, reader::kScreenBytes};
    for (int w = 0; w < 3; ++w) {
        screen[w * 2] = static_cast<uint8_t>(description[w] & 0xFF);
        screen[w * 2 + 1] = static_cast<uint8_t>(description[w] >> 8);
    }
    std::copy(cells.begin(), cells.end(), screen.begin() + reader::kScreenDescriptionBytes);
    return screen;
}

// ---- Outputs.

void PutField(std::string& record, std::size_t offset, std::string_view text, std::size_t width,
              char pad) {
    for (std::size_t i = 0; i < width; ++i) record[offset + i] = i < text.size() ? text[i] : pad;
}

void PutWord(std::string& record, std::size_t offset, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) record[offset + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

std::string SauceRecord(uint32_t fileSize, uint32_t lineCount) {
    std::string record(128, '\0');
    PutField(record, 0, "SAUCE", 5, ' ');
    PutField(record, 5, "00", 2, ' ');
    PutField(record, 7, kSauceTitle, 35, ' ');
    PutField(record, 42, kSauceAuthor, 20, ' ');
    PutField(record, 62, kSauceGroup, 20, ' ');
    PutField(record, 82, kSauceDate, 8, ' ');
    PutWord(record, 90, fileSize, 4);
    record[94] = 1;  // data type: character
    record[95] = 1;  // file type: ANSi
    PutWord(record, 96, kScreenColumns, 2);
    PutWord(record, 98, lineCount, 2);
    PutField(record, 106, kSauceFont, 22, '\0');
    return record;
}

std::string DataFile(const std::vector<std::vector<std::string>>& articles) {
    std::string text;
    uint32_t lines = 0;
    for (std::size_t i = 0; i < articles.size(); ++i) {
        text += "***-[" + std::string(reader::ArticleSections[i].Key) + "];\r\n";
        for (const std::string& line : articles[i]) text += line + "\r\n";
        text += "***-[END];\r\n";
        lines += static_cast<uint32_t>(articles[i].size()) + 2;
    }
    const uint32_t size = static_cast<uint32_t>(text.size());
    text.push_back(static_cast<char>(kEndOfFileMark));
    return text + SauceRecord(size, lines);
}

// A C++ string literal's inside: printable ASCII as itself, everything else
// as a three-digit octal escape (which a following digit cannot extend).
void AppendLiteral(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out.push_back(c);
            continue;
        }
        char escape[8] = {};
        std::snprintf(escape, sizeof escape, "\\%03o", static_cast<unsigned>(static_cast<uint8_t>(c)));
        out += escape;
    }
}

void AppendScreen(std::string& out, const char* name, const reader::StoredScreen& screen) {
    out += "const StoredScreen ";
    out += name;
    out += "{{";
    screen_source::AppendByteList(out, screen);
    out += "\n}};\n\n";
}

std::string ScreensSource(const std::array<std::string, reader::kArticleCount>& menuTexts,
                          const std::array<reader::StoredScreen, 4>& screens) {
    std::string out =
        "// Generated by assemble_issue from reader/issue/; edit the sources there.\n"
        "#include \"reader/article_table.h\"\n"
        "#include \"reader/stored_screens.h\"\n\n"
        "namespace reader {\n\n"
        "const std::array<ArticleRow, kArticleCount> ArticleTable{{\n";
    for (int i = 0; i < reader::kArticleCount; ++i) {
        out += "    {ArticleSections[" + std::to_string(i) + "].Key, std::string_view(\"";
        AppendLiteral(out, menuTexts[i]);
        out += "\", kMenuTextLength), ArticleSections[" + std::to_string(i) + "].LineCount},\n";
    }
    out += "}};\n\n";
    const char* names[4] = {"TitleScreen", "MenuScreen", "ArticleHeader", "EndScreen"};
    for (int i = 0; i < 4; ++i) AppendScreen(out, names[i], screens[i]);
    out += "}  // namespace reader\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: assemble_issue ISSUE_DIR DATA_FILE SCREENS_CPP\n");
        return 2;
    }
    const fs::path issue = argv[1];
    try {
        const auto menuTexts = ReadMenuTexts(issue / "menu.txt");
        std::vector<std::vector<std::string>> articles;
        for (int i = 0; i < reader::kArticleCount; ++i) {
            const auto& section = reader::ArticleSections[i];
            articles.push_back(ReadArticle(ArticlePath(issue, i + 1, section.Key), section));
        }
        const std::array<reader::StoredScreen, 4> screens = {
            ReadScreen(issue / "screens" / "title.scr"),
            ReadScreen(issue / "screens" / "menu.scr"),
            ReadScreen(issue / "screens" / "header.scr"),
            ReadScreen(issue / "screens" / "end.scr"),
        };
        screen_source::WriteOutput(argv[2], DataFile(articles));
        screen_source::WriteOutput(argv[3], ScreensSource(menuTexts, screens));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "assemble_issue: %s\n", error.what());
        return 1;
    }
    return 0;
}
