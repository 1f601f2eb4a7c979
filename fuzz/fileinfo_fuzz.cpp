// The file information readers on any bytes: the input is the last part of
// the highlighted file, identified as the browser does (SAUCE record, then
// description trailer, then the tables) and shown in the information panel.
// The texts must fit their fields, the fields must show their bytes
// literally, and nothing outside the fields may change.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_machine.h"
#include "px/core/state.h"
#include "px/shell/browser.h"
#include "px/shell/file_info.h"
#include "px/shell/file_list.h"
#include "px/sys/services.h"

namespace {

constexpr int kDescriptionRow = 15;
constexpr int kDescriptionColumn = 9;
constexpr int kArtistColumn = 48;
constexpr int kSizeRow = 11;
constexpr int kSizeColumn = 61;

bool InAField(int row, int column) {
    if (row == kDescriptionRow) {
        return (column >= kDescriptionColumn && column < kDescriptionColumn + 36) ||
               (column >= kArtistColumn && column < kArtistColumn + 20);
    }
    return row == kSizeRow && column >= kSizeColumn && column < kSizeColumn + 8;
}

uint8_t Before[4000];

// The field holds the text, one byte a cell, blank-padded, yellow. An empty
// text equals the forgotten one and is not drawn: the field stays as it was.
template <std::size_t N>
bool FieldShows(int column, const px::Text<N>& text) {
    const int at = (kDescriptionRow - 1) * 160 + (column - 1) * 2;
    const uint8_t* cells = px::TextScreen() + at;
    if (text.length == 0) return std::memcmp(cells, Before + at, 2 * N) == 0;
    for (std::size_t i = 0; i < N; ++i) {
        const uint8_t want = i < text.length ? static_cast<uint8_t>(text[i]) : ' ';
        if (cells[2 * i] != want || cells[2 * i + 1] != 0x0E) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartPx("fileinfo");
    fuzz::WriteInput("ART.OST", nullptr, 0);
    px::ScanFiles();
    if (px::BrowserState.FileCount != 1) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("ART.OST", data, size);
    // Any picture will do around the fields: a pattern of every cell value.
    uint8_t* screen = px::TextScreen();
    for (int i = 0; i < 4000; ++i) screen[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    std::memcpy(Before, screen, sizeof Before);
    const uint8_t row = px::WhereRow();
    const uint8_t column = px::WhereColumn();

    px::ForgetPanelTexts();
    px::IdentifyFile();
    px::UpdateInfoPanel();

    if (px::FileArtist.length > 20 || px::FileDescription.length > 36) std::abort();
    if (!FieldShows(kDescriptionColumn, px::FileDescription) || !FieldShows(kArtistColumn, px::FileArtist)) {
        std::abort();
    }
    for (int r = 1; r <= 25; ++r) {
        for (int c = 1; c <= 80; ++c) {
            const int at = (r - 1) * 160 + (c - 1) * 2;
            if (!InAField(r, c) && (screen[at] != Before[at] || screen[at + 1] != Before[at + 1])) std::abort();
        }
    }
    if (px::WhereRow() != row || px::WhereColumn() != column) std::abort();
    return 0;
}
