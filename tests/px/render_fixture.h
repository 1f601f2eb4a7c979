// In-process rendering on a freshly powered machine: drive C: is a new
// temporary directory, PX is started with the given switches, and art is
// written into C:\ as ART.ANS. Cells are compared against small grids of
// characters and attribute letters.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/machine.h"
#include "platform/video.h"
#include "px/render/ansi.h"
#include "px/render/render_buffer.h"
#include "px/shell/startup.h"
#include "px/view/scrollback.h"
#include "tests/px/px_run.h"

namespace pxtest {

namespace fs = std::filesystem;

// A picture as rows of characters and, optionally, rows of attribute letters
// (each letter named in the legend; '.' is 07h). Cells beyond a row's text,
// and rows beyond the grid, must be blank (a space in 07h).
struct Grid {
    std::vector<std::string> chars;
    std::vector<std::string> attrs = {};
    std::map<char, uint8_t> legend = {};
};

inline std::string Hex2(unsigned v) {
    static const char* digits = "0123456789ABCDEF";
    return {digits[(v >> 4) & 15], digits[v & 15]};
}

inline std::string CellText(uint8_t c, uint8_t a) {
    std::string glyph = (c >= 32 && c < 127) ? std::string(1, static_cast<char>(c))
                                             : "\\x" + Hex2(c);
    return "'" + glyph + "'/" + Hex2(a);
}

// Empty when rows x 80 cells (160 bytes a row) match the grid, else the
// first differing cell.
inline std::string CompareCells(const uint8_t* cells, std::size_t rows, const Grid& grid) {
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < 80; ++c) {
            uint8_t wantChar = ' ';
            uint8_t wantAttr = 0x07;
            if (r < grid.chars.size() && c < grid.chars[r].size()) {
                wantChar = static_cast<uint8_t>(grid.chars[r][c]);
            }
            if (r < grid.attrs.size() && c < grid.attrs[r].size() && grid.attrs[r][c] != '.') {
                auto it = grid.legend.find(grid.attrs[r][c]);
                if (it == grid.legend.end()) return "legend lacks attribute letter";
                wantAttr = it->second;
            }
            const uint8_t gotChar = cells[r * 160 + c * 2];
            const uint8_t gotAttr = cells[r * 160 + c * 2 + 1];
            if (gotChar != wantChar || gotAttr != wantAttr) {
                std::ostringstream out;
                out << "row " << r + 1 << ", column " << c + 1 << ": got " << CellText(gotChar, gotAttr)
                    << ", want " << CellText(wantChar, wantAttr);
                return out.str();
            }
        }
    }
    return {};
}

class RenderFixture : public ::testing::Test {
protected:
    void TearDown() override { temp_.reset(); }

    // Powers the machine on with a fresh C: and starts PX with the switches.
    void Start(std::vector<std::string> switches = {}) {
        TearDown();
        temp_.emplace("px-render-");
        root_ = temp_->Path();
        pc::MachineConfig config;
        config.rootDirectory = root_.string();
        config.commandLine = std::move(switches);
        pc::ResetMachine(config);
        px::ParseCommandLine();
    }

    void WriteArt(const std::string& bytes, const std::string& name = "ART.ANS") {
        std::ofstream(root_ / name, std::ios::binary) << bytes;
    }

    void Render(const std::string& bytes) {
        WriteArt(bytes);
        px::RenderFile(px::PathText("C:\\ART.ANS"));
    }

    std::vector<std::array<uint8_t, 160>> Records() const {
        std::vector<std::array<uint8_t, 160>> records;
        std::ifstream in(root_ / "SCROLL.DAT", std::ios::binary);
        std::array<uint8_t, 160> record{};
        while (in.read(reinterpret_cast<char*>(record.data()), 160)) records.push_back(record);
        return records;
    }

    static std::vector<uint8_t> Flatten(const std::vector<std::array<uint8_t, 160>>& records) {
        std::vector<uint8_t> cells;
        for (const auto& r : records) cells.insert(cells.end(), r.begin(), r.end());
        return cells;
    }

    bool ScratchFileExists() const { return fs::exists(root_ / "SCROLL.DAT"); }

    std::optional<pxtest::TempDir> temp_;
    fs::path root_;
};

inline std::string Esc(const std::string& s) {
    std::string out;
    for (char c : s) out += (c == '~') ? '\x1b' : c;
    return out;
}

}  // namespace pxtest
