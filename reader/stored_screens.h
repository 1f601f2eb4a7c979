// The four stored screens of the issue, compiled in from
// reader/issue/screens/: each a 6-byte description (width 80, height 25,
// size 4000, 16-bit little-endian words, never read) followed by the 4000
// bytes of an 80x25 text screen.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace reader {

constexpr std::size_t kScreenDescriptionBytes = 6;
constexpr std::size_t kScreenBytes = 4000;
using StoredScreen = std::array<uint8_t, kScreenDescriptionBytes + kScreenBytes>;

extern const StoredScreen TitleScreen;
extern const StoredScreen MenuScreen;
extern const StoredScreen ArticleHeader;
extern const StoredScreen EndScreen;

// The 4000 screen bytes behind the description.
inline const uint8_t* ScreenCells(const StoredScreen& screen) {
    return screen.data() + kScreenDescriptionBytes;
}

}  // namespace reader
