// The built-in pictures and the copies between them and the text screen.
#include "px/shell/screens.h"

#include <string_view>

#include "px/sys/services.h"

namespace px {

namespace {

template <std::size_t N>
constexpr void Put(std::array<uint8_t, N>& picture, int row, int column, std::string_view text,
                   uint8_t attribute) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t at = (row - 1) * 160 + (column - 1 + i) * 2;
        picture[at] = static_cast<uint8_t>(text[i]);
        picture[at + 1] = attribute;
    }
}

template <std::size_t N>
constexpr void Blank(std::array<uint8_t, N>& picture, int row, int column, int count,
                     uint8_t attribute) {
    for (int i = 0; i < count; ++i) Put(picture, row, column + i, " ", attribute);
}

template <std::size_t N>
constexpr std::array<uint8_t, N> BlankPicture() {
    std::array<uint8_t, N> picture{};
    for (std::size_t i = 0; i < N; i += 2) {
        picture[i] = ' ';
        picture[i + 1] = 0x07;
    }
    return picture;
}

using Picture = std::array<uint8_t, kScreenBytes>;

// Provisional browser screen: the labels and fields in place, no art yet.
constexpr Picture MakeMainScreen() {
    Picture p = BlankPicture<kScreenBytes>();
    for (int row : {1, 2, 24, 25}) {
        Blank(p, row, 1, 80, 0x70);
        Put(p, row, 1, "\xB0", 0x78);
        Put(p, row, 80, "\xB0", 0x78);
    }
    Put(p, 1, 3, "F1", 0x74);
    Put(p, 1, 6, "Help", 0x70);
    Put(p, 1, 28, "F3", 0x74);
    Put(p, 1, 31, "Scrollback [", 0x70);
    Blank(p, 1, 43, 8, 0x7F);
    Put(p, 1, 51, "]", 0x70);
    Put(p, 1, 54, "F5", 0x74);
    Put(p, 1, 57, "File Mask [", 0x70);
    Blank(p, 1, 68, 10, 0x7F);
    Put(p, 1, 78, "]", 0x70);
    Put(p, 2, 3, "F2", 0x74);
    Put(p, 2, 6, "Display Mode [", 0x70);
    Blank(p, 2, 20, 5, 0x7F);
    Put(p, 2, 25, "]", 0x70);
    Put(p, 2, 28, "F4", 0x74);
    Put(p, 2, 31, "Speed [", 0x70);
    Blank(p, 2, 38, 1, 0x7F);
    Put(p, 2, 39, "]", 0x70);
    Put(p, 2, 54, "F6", 0x74);
    Put(p, 2, 57, "Slide Show [", 0x70);
    Blank(p, 2, 69, 8, 0x7F);
    Put(p, 2, 77, "]", 0x70);
    Put(p, 24, 3, "F7", 0x74);
    Put(p, 24, 6, "Path [", 0x70);
    Blank(p, 24, 12, 65, 0x7F);
    Put(p, 24, 77, "]", 0x70);
    Put(p, 25, 3, "I", 0x74);
    Put(p, 25, 5, "Ice Color [", 0x70);
    Blank(p, 25, 16, 8, 0x7F);
    Put(p, 25, 24, "]", 0x70);
    Put(p, 25, 26, "G", 0x74);
    Put(p, 25, 28, "Grey Scale [", 0x70);
    Blank(p, 25, 40, 8, 0x7F);
    Put(p, 25, 48, "]", 0x70);
    Put(p, 25, 50, "A", 0x74);
    Put(p, 25, 52, "Ascii [", 0x70);
    Blank(p, 25, 59, 8, 0x7F);
    Put(p, 25, 67, "]", 0x70);
    Put(p, 25, 70, "ESC", 0x74);
    Put(p, 25, 74, "Quit", 0x70);
    Put(p, 5, 52, "P e m b r i x", 0x0F);
    Put(p, 5, 67, "V3.0", 0x07);
    Put(p, 9, 55, "Time:", 0x07);
    Put(p, 10, 55, "Date:", 0x07);
    Put(p, 11, 55, "Size:", 0x07);
    Put(p, 11, 12, "0%", 0x0F);
    Put(p, 11, 25, "50%", 0x0F);
    Put(p, 11, 38, "100%", 0x0F);
    for (int column = 12; column <= 41; ++column) Put(p, 12, column, "\xB2", 0x07);
    Put(p, 15, 46, "\xB3", 0x07);
    return p;
}

constexpr Picture MakeHelpScreen() {
    Picture p = BlankPicture<kScreenBytes>();
    for (int row = 3; row <= 19; ++row) Blank(p, row, 22, 36, 0x70);
    struct Line {
        int row;
        std::string_view key;
        std::string_view text;
    };
    constexpr Line kLines[] = {
        {4, "F1", " Help"},         {5, "F2", " Display Mode"},
        {6, "F3", "\xDEScrollback"}, {7, "F4", " Speed"},
        {8, "F5", " File Mask"},    {9, "F6", " Slide Show"},
        {10, "F7", " Path"},        {11, "G", "  Grey Scale"},
        {12, "A", "  ASCII"},       {13, "I", "\xDE\xDDiCE Color"},
        {14, "ALT-D", " Del Tagged Files"}, {15, "ALT-C", " Copy Tagged Files"},
        {16, "ALT-M", " Move Tagged Files"}, {17, "ESC", " Exit Pembrix"},
    };
    for (const Line& line : kLines) {
        Put(p, line.row, 30, line.key, 0x74);
        Put(p, line.row, 30 + static_cast<int>(line.key.size()), line.text, 0x70);
    }
    Put(p, 21, 25, "- Press Any Key To Continue -", 0x0F);
    return p;
}

// Rows 1-12 hold the logo (still blank); row 13 the name fading from
// bright white to dark grey; rows 15 and 17 dark grey rules around the
// credits of row 16.
constexpr std::array<uint8_t, kExitScreenBytes> MakeExitScreen() {
    auto picture = BlankPicture<kExitScreenBytes>();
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

constinit const Picture MainScreen = MakeMainScreen();
constinit const Picture HelpScreen = MakeHelpScreen();
constinit const std::array<uint8_t, kExitScreenBytes> ExitScreen = MakeExitScreen();
std::array<uint8_t, kScreenBytes> SaveArea{};

void SaveSnapshot() { MoveBytes(TextScreen(), SaveArea.data(), kScreenBytes); }
void RestoreSnapshot() { MoveBytes(SaveArea.data(), TextScreen(), kScreenBytes); }
void ShowMainScreen() { MoveBytes(MainScreen.data(), TextScreen(), kScreenBytes); }
void ShowHelpScreen() { MoveBytes(HelpScreen.data(), TextScreen(), kScreenBytes); }
void ShowExitScreen() { MoveBytes(ExitScreen.data(), TextScreen(), kExitScreenBytes); }

void ShowHelp() {
    ShowHelpScreen();
    for (;;) {
        if (KeyPressed()) {
            ReadKey();
            return;
        }
        if (LeftButtonDown()) {
            WaitButtonsReleased();
            return;
        }
        if (RightButtonDown()) {
            WaitRightReleased();
            return;
        }
        ReleaseTimeSlice();
    }
}

}  // namespace px
