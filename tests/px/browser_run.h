// The browser of PX through the real binary, headless, in a fresh temporary
// directory whose folder "c" is drive C:. Helpers lay out files, run a key
// script with a fixed clock, and read the final screen (and any snap:NAME.bin
// of the script) as characters and attributes.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/px/px_run.h"

namespace browser_test {

namespace fs = std::filesystem;

constexpr const char* kClock = "1996-03-07 15:40:00";

// One text screen of 25 rows: 80 cells of character and attribute a row.
struct Screen {
    std::string cells;

    bool Valid() const { return cells.size() >= 4000; }
    uint8_t Char(int row, int column) const {
        return static_cast<uint8_t>(cells[(row - 1) * 160 + (column - 1) * 2]);
    }
    uint8_t Attr(int row, int column) const {
        return static_cast<uint8_t>(cells[(row - 1) * 160 + (column - 1) * 2 + 1]);
    }
    // The characters of `width` cells from (row, column), code page 437.
    std::string Chars(int row, int column, int width) const {
        std::string text;
        for (int c = 0; c < width; ++c) text += static_cast<char>(Char(row, column + c));
        return text;
    }
    // As Chars, without trailing blanks.
    std::string Field(int row, int column, int width) const {
        std::string text = Chars(row, column, width);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
    // The text of a list cell: base name, a blank, extension ("B ANS").
    std::string Cell(int row, int column) const {
        std::string ext = Field(row, column + 9, 3);
        return Field(row, column, 8) + (ext.empty() ? "" : " " + ext);
    }
};

// The list window's cells by state, one letter a cell, column-major as on
// screen (row 18 to 21, columns 10, 34, 58): '.' grey, 'y' yellow (tagged),
// 'H' highlight, 'h' tagged highlight, 'B' brown, 'b' tagged brown, '?'.
inline std::vector<std::string> CellStates(const Screen& screen) {
    std::vector<std::string> rows;
    for (int row = 18; row <= 21; ++row) {
        std::string states;
        for (int column : {10, 34, 58}) {
            switch (screen.Attr(row, column)) {
                case 0x07: states += '.'; break;
                case 0x0E: states += 'y'; break;
                case 0x4F: states += 'H'; break;
                case 0x4E: states += 'h'; break;
                case 0x6F: states += 'B'; break;
                case 0x6E: states += 'b'; break;
                default: states += '?'; break;
            }
        }
        rows.push_back(states);
    }
    return rows;
}

// Every character of the screen, without the attributes.
inline std::string AllChars(const Screen& screen) {
    std::string text;
    for (int row = 1; row <= 25; ++row) text += screen.Chars(row, 1, 80);
    return text;
}

struct Highlight {
    int row = 0;
    int column = 0;
    std::string name;
};

// The one cell under the red bar, or row 0 when there is none or several.
inline Highlight FindHighlight(const Screen& screen) {
    Highlight found;
    int count = 0;
    for (int row = 18; row <= 21; ++row) {
        for (int column : {10, 34, 58}) {
            uint8_t attr = screen.Attr(row, column);
            if (attr == 0x4F || attr == 0x4E) {
                found = {row, column, screen.Cell(row, column)};
                ++count;
            }
        }
    }
    return count == 1 ? found : Highlight{};
}

struct Outcome {
    int exitCode = -1;
    Screen final;
    std::string trace;
};

class BrowserRun : public testing::Test {
protected:
    void SetUp() override { fs::create_directories(dir / "c"); }

    // A file under drive C: ("ART/A.ANS"), folders made as needed.
    void File(const std::string& relative, const std::string& content = "") {
        fs::path path = dir / "c" / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << content;
    }
    // count empty files named F0001.OST, F0002.OST, ...
    void NumberedFiles(int count, const std::string& folder = "") {
        for (int i = 1; i <= count; ++i) {
            char name[16] = {};
            std::snprintf(name, sizeof name, "F%04d.OST", i);
            File(folder + name);
        }
    }
    bool Exists(const std::string& relative) const { return fs::exists(dir / "c" / relative); }
    std::string Content(const std::string& relative) const {
        std::ifstream in(dir / "c" / relative, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // A dump the script wrote with snap:NAME (NAME relative to the test's
    // directory, written as "snap:" + SnapPath(NAME)).
    std::string SnapPath(const std::string& name) const { return (dir / name).string(); }
    Screen Snap(const std::string& name) const {
        std::ifstream in(dir / name, std::ios::binary);
        return Screen{std::string(std::istreambuf_iterator<char>(in), {})};
    }

    // Runs px with the key script and the DOS arguments; the clock starts
    // at kClock unless hostOptions name another.
    Outcome Run(const std::string& keys, const std::vector<std::string>& arguments = {},
                const std::vector<std::string>& hostOptions = {}) {
        std::vector<std::string> options = {"--clock", kClock};
        options.insert(options.end(), hostOptions.begin(), hostOptions.end());
        fs::remove(dir / "final.bin");
        const pxtest::HeadlessResult run = pxtest::RunHeadless({.root = dir / "c",
                                                                .keys = keys,
                                                                .hostOptions = options,
                                                                .finals = {dir / "final.bin"},
                                                                .trace = dir / "trace.txt",
                                                                .arguments = arguments});
        return {run.exitCode, Snap("final.bin"), run.trace};
    }

    pxtest::TempDir temp{"px_browser_"};
    fs::path dir = temp.Path();
};

// The parts of the browser screen that the browser fills, as readable text
// (the decorative art of the picture around them is left out): the status
// rows 1, 2, 24 and 25, the clock and size values, the position bar, the
// description and artist fields, and the twelve list cells (each with the
// blank before and after it that the highlight covers) with a letter per
// cell state.
inline std::string BrowserFields(const Screen& screen) {
    std::string text;
    auto line = [&](const std::string& label, const std::string& value) {
        text += label + "|" + value + "|\n";
    };
    auto utf8 = [](const std::string& cp437) {
        std::string out;
        for (char ch : cp437) {
            auto c = static_cast<uint8_t>(ch);
            switch (c) {
                case 0xB0: out += "\u2591"; break;
                case 0xB1: out += "\u2592"; break;
                case 0xB2: out += "\u2593"; break;
                case 0xDB: out += "\u2588"; break;
                case 0xB3: out += "\u2502"; break;
                default: out += (c >= 32 && c < 127) ? static_cast<char>(c) : '?'; break;
            }
        }
        return out;
    };
    line("row 1 ", utf8(screen.Chars(1, 1, 80)));
    line("row 2 ", utf8(screen.Chars(2, 1, 80)));
    line("time  ", utf8(screen.Chars(9, 61, 8)));
    line("date  ", utf8(screen.Chars(10, 61, 8)));
    line("size  ", utf8(screen.Chars(11, 61, 8)));
    line("bar   ", utf8(screen.Chars(12, 12, 30)));
    line("descr ", utf8(screen.Chars(15, 9, 36)));
    line("artist", utf8(screen.Chars(15, 48, 20)));
    std::vector<std::string> states = CellStates(screen);
    for (int row = 18; row <= 21; ++row) {
        std::string cells;
        for (int column : {10, 34, 58}) cells += "|" + utf8(screen.Chars(row, column - 1, 14));
        line("row " + std::to_string(row) + " " + states[row - 18], cells.substr(1));
    }
    line("row 24", utf8(screen.Chars(24, 1, 80)));
    line("row 25", utf8(screen.Chars(25, 1, 80)));
    return text;
}

// Compares a text with tests/px/expected/browser/NAME.txt. A missing file
// is written and the test fails, so that a person looks at it first; on a
// mismatch the actual text is written beside it as NAME.actual.txt.
inline void ExpectMatchesFile(const std::string& actual, const std::string& name) {
    const fs::path folder = fs::path(PEMBRIX_SOURCE_DIR) / "tests/px/expected/browser";
    const fs::path expectedPath = folder / (name + ".txt");
    const fs::path actualPath = folder / (name + ".actual.txt");
    if (!fs::exists(expectedPath)) {
        fs::create_directories(folder);
        std::ofstream(expectedPath, std::ios::binary) << actual;
        ADD_FAILURE() << "new expected screen written to " << expectedPath << "; check it";
        return;
    }
    std::ifstream in(expectedPath, std::ios::binary);
    const std::string expected(std::istreambuf_iterator<char>(in), {});
    if (expected == actual) {
        std::error_code ignored;
        fs::remove(actualPath, ignored);
        return;
    }
    std::ofstream(actualPath, std::ios::binary) << actual;
    ADD_FAILURE() << "screen differs from " << expectedPath << "; the actual one is in "
                  << actualPath;
}

}  // namespace browser_test
