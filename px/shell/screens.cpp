// The built-in pictures.
#include "px/shell/screens.h"

#include <string_view>

#include "px/sys/services.h"

namespace px {

namespace {

using ExitPicture = std::array<uint8_t, kExitScreenBytes>;

constexpr void Put(ExitPicture& picture, int row, int column, std::string_view text,
                   uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t at = (row - 1) * 160 + (column - 1 + i) * 2;
        picture[at] = static_cast<uint8_t>(text[i]);
        picture[at + 1] = attribute;
    }
}

// Rows 1-12 hold the logo (still blank); row 13 the name fading from
// bright white to dark grey; rows 15 and 17 dark grey rules around the
// credits of row 16.
constexpr ExitPicture MakeExitScreen() {
    ExitPicture picture{};
    for (std::size_t i = 0; i < picture.size(); i += 2) {
        picture[i] = ' ';
        picture[i + 1] = 0x07;
    }
    constexpr std::string_view kLetters = "PEMBRIX";
    constexpr uint8_t kFade[] = {0x0F, 0x0F, 0x07, 0x07, 0x07, 0x08, 0x08};
    for (int i = 0; i < 7; ++i) Put(picture, 13, 24 + i * 3, kLetters.substr(i, 1), kFade[i]);
    Put(picture, 13, 45, "v3.0", 0x08);
    for (int column = 1; column <= 79; ++column) {
        Put(picture, 15, column, "\xC4", 0x08);
        Put(picture, 17, column, "\xC4", 0x08);
    }
    Put(picture, 16, 14, "Code, art and tables:", 0x0F);
    Put(picture, 16, 36, "the Pembrix Software crew, 1996", 0x07);
    return picture;
}

}  // namespace

constinit const ExitPicture ExitScreen = MakeExitScreen();

void ShowExitScreen() { MoveBytes(ExitScreen.data(), TextScreen(), kExitScreenBytes); }

}  // namespace px
