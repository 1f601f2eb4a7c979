// The built-in palettes, computed at compile time, and the retrieval of the
// adapter's own.
#include "px/view/palettes.h"

#include "px/render/pipe_writer.h"
#include "px/sys/services.h"

namespace px {

namespace {

// index counts colours, not bytes: colour 20 fills bytes 60 to 62.
constexpr void SetEntry(PaletteTable& table, int index, uint8_t red, uint8_t green,
                        uint8_t blue) {
    table[index * 3] = red;
    table[index * 3 + 1] = green;
    table[index * 3 + 2] = blue;
}

// The weights of GreyOf add up to 100, so a grey stays within 6 bits: white (63, 63, 63) gives
// 6350 / 100 = 63.
constexpr PaletteTable GreyTable(const PaletteTable& colours) {
    PaletteTable grey{};
    for (int i = 0; i < 256; ++i) {
        uint8_t g = GreyOf(colours[i * 3], colours[i * 3 + 1], colours[i * 3 + 2]);
        SetEntry(grey, i, g, g, g);
    }
    return grey;
}

// The 16 colours of the text attributes: the EGA entries the attribute
// controller picks for them (0-5, 20, 7, 56-63).
constexpr std::array<std::array<uint8_t, 3>, 16> kSixteenColours{{
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
    {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
    {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63},
}};

constexpr std::array<uint8_t, 16> kGreyRamp{0,  5,  8,  11, 14, 17, 20, 24,
                                            28, 32, 36, 40, 45, 50, 56, 63};

// The five levels of each hue series, lowest first: three saturations at
// each of the maximum intensities 63, 28 and 16.
constexpr std::array<std::array<uint8_t, 5>, 9> kHueLevels{{
    {0, 16, 31, 47, 63},  {31, 39, 47, 55, 63}, {45, 49, 54, 58, 63},
    {0, 7, 14, 21, 28},   {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
    {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},  {11, 12, 13, 15, 16},
}};

// The 24 hues from blue through magenta, red, yellow, green and cyan back
// towards blue, as level numbers (0 lowest, 4 highest) of red, green, blue.
constexpr std::array<std::array<uint8_t, 3>, 24> kHueSteps{{
    {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3},
    {4, 0, 2}, {4, 0, 1}, {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0},
    {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0}, {0, 4, 0}, {0, 4, 1},
    {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4},
}};

// Entries 0 to 15 are the text colours, 16 to 31 the grey ramp, then nine hue series of 24 follow
// at 32 + 24 * series + step. Entry 56 is series 1, step 0: levels 0, 0 and 4 of {31, 39, 47, 55,
// 63}, so (31, 31, 63).
constexpr PaletteTable MakeVgaPalette() {
    PaletteTable table{};
    for (int i = 0; i < 16; ++i) {
        SetEntry(table, i, kSixteenColours[i][0], kSixteenColours[i][1], kSixteenColours[i][2]);
        SetEntry(table, 16 + i, kGreyRamp[i], kGreyRamp[i], kGreyRamp[i]);
    }
    int index = 32;
    for (const auto& levels : kHueLevels) {
        for (const auto& step : kHueSteps) {
            SetEntry(table, index++, levels[step[0]], levels[step[1]], levels[step[2]]);
        }
    }
    return table;  // 248 to 255 stay black
}

constexpr PaletteTable MakeVgaGreyPalette() {
    PaletteTable grey = GreyTable(MakeVgaPalette());
    // Two entries depart from the formula. Entry 232 is (16, 11, 11), which GreyOf turns into 13,
    // and 244 is (11, 16, 16), which gives 15; the table holds 12 and 14.
    SetEntry(grey, 232, 12, 12, 12);
    SetEntry(grey, 244, 14, 14, 14);
    return grey;
}

constexpr PaletteTable MakeTextPalette() {
    PaletteTable table{};
    for (int i = 0; i < 64; ++i) {
        auto bit = [i](int b) { return static_cast<uint8_t>((i >> b) & 1); };
        // Bits 0 to 2 add 42 to blue, green and red, bits 3 to 5 add 21 in the same order. Entry
        // 20 has bits 2 and 4 set, which gives the brown (42, 21, 0).
        SetEntry(table, i, static_cast<uint8_t>(42 * bit(2) + 21 * bit(5)),
                 static_cast<uint8_t>(42 * bit(1) + 21 * bit(4)),
                 static_cast<uint8_t>(42 * bit(0) + 21 * bit(3)));
    }
    PaletteTable vgaGrey = MakeVgaGreyPalette();
    // The bounds count bytes, three to an entry. Entries 248 to 255 keep the zeros of the empty
    // table.
    for (int i = 64 * 3; i < 248 * 3; ++i) table[i] = vgaGrey[i];
    return table;
}

}  // namespace

// constinit makes the compiler reject a value it cannot compute, so these tables are ready before
// code at start-up reads them.
constinit const PaletteTable BuiltInTextPalette = MakeTextPalette();
constinit const PaletteTable BuiltInTextGreyPalette = GreyTable(MakeTextPalette());
constinit const PaletteTable BuiltInVgaPalette = MakeVgaPalette();
constinit const PaletteTable BuiltInVgaGreyPalette = MakeVgaGreyPalette();

PaletteTable TextPalette{};
PaletteTable TextGreyPalette{};
PaletteTable VgaPalette{};
PaletteTable VgaGreyPalette{};
// Neither loader fills the two view tables; paging in a preview mode copies the VGA ones into
// them.
PaletteTable ViewPalette{};
PaletteTable ViewGreyPalette{};

void LoadBuiltInPalettes() {
    TextPalette = BuiltInTextPalette;
    TextGreyPalette = BuiltInTextGreyPalette;
    VgaPalette = BuiltInVgaPalette;
    VgaGreyPalette = BuiltInVgaGreyPalette;
}

void RetrieveSystemPalettes() {
    SetVideoMode(0x03);
    WritePipeText("|07Retrieving text palettes...\r\n");
    GetDacBlock(0, 256, TextPalette.data());
    // The conversion changes the DAC registers themselves, so the colours have to be read out
    // before it. The next mode set brings colours back for the VGA table.
    GreyConvertDac(0, 256);
    GetDacBlock(0, 256, TextGreyPalette.data());
    SetVideoMode(0x13);
    GetDacBlock(0, 256, VgaPalette.data());
    GreyConvertDac(0, 16);
    GetDacBlock(0, 16, VgaGreyPalette.data());
    // Only 16 registers were converted in this mode; entries 16 to 255 are taken from the grey
    // table read in text mode.
    std::copy(TextGreyPalette.begin() + 16 * 3, TextGreyPalette.end(), VgaGreyPalette.begin() + 16 * 3);
}

}  // namespace px
