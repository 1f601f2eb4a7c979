// The PCX viewer in-process: the header checks and their messages, the
// decoder's runs, row ends and block ends, the two colour modes, Escape
// while decoding.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/video.h"
#include "px/core/state.h"
#include "px/pcx/pcx_viewer.h"
#include "px/render/ansi.h"
#include "px/sys/services.h"
#include "tests/px/pcx_fixture.h"
#include "tests/px/pcx_view_fixture.h"

namespace pxtest {
namespace {

namespace fs = std::filesystem;

// ---- Decoding, on images whose rows are 4 bytes long (mode 13h shows
// each at the left of its screen row).

struct DecodeCase {
    const char* name;
    uint8_t encoding;
    std::string data;
    // The first rows, 4 bytes each.
    std::vector<std::vector<uint8_t>> rows;
};

TEST_F(PcxView, DecodesRunsAndPixelBytesRowByRow) {
    const DecodeCase cases[] = {
        // The data ends before the palette marker: a third row would begin 0Ch.
        {"C5h 07h is five bytes 07h", 1, Bytes({0xC5, 0x07, 1, 2, 3}),
         {{7, 7, 7, 7}, {7, 1, 2, 3}, {0, 0, 0, 0}}},
        {"without encoding C5h 07h are two pixel bytes", 0, Bytes({0xC5, 0x07, 1, 2}),
         {{0xC5, 7, 1, 2}, {0, 0, 0, 0}}},
        {"a run crossing row ends goes on at the start of the next rows", 1,
         Bytes({0xCA, 0x09, 1, 2}), {{9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 1, 2}}},
        {"a run of zero puts nothing", 1, Bytes({0xC0, 0x55, 1, 2, 3, 4}), {{1, 2, 3, 4}, {0, 0, 0, 0}}},
        {"an unfinished last row is not shown", 1, Bytes({1, 2, 3, 4, 5, 6}),
         {{1, 2, 3, 4}, {0, 0, 0, 0}}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        PowerOn();
        user = PcxUser{};
        View(Pcx256({.encoding = c.encoding, .bytesPerLine = 4}, c.data));
        ASSERT_EQ(user.mode, 0x13);
        for (std::size_t y = 0; y < c.rows.size(); ++y) {
            EXPECT_EQ(ShownRow(static_cast<int>(y), 4), c.rows[y]) << "row " << y;
        }
        EXPECT_EQ(pc::VideoMode(), 0x03);
    }
}

// The first block holds 2048 bytes of the file from offset 128; a run
// introducer in its last byte is carried over to the next block.
TEST_F(PcxView, RunAcrossABlockEndIsPutOnce) {
    struct Case {
        const char* name;
        // Bytes 01h before the run of three.
        std::size_t literals;
        uint8_t value;
    };
    const Case cases[] = {
        {"introducer is the block's last byte", 2047, 0x0A},
        {"value is the block's last byte", 2046, 0x0B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerOn();
        user = PcxUser{};
        std::string data(c.literals, '\x01');
        data += Bytes({0xC3, c.value});
        data += std::string(7 * 320 - c.literals - 3, '\x02');
        View(Pcx256({}, data));
        // Row 6 starts at data byte 1920.
        std::vector<uint8_t> row6(320, 2);
        const std::size_t run = c.literals - 1920;
        std::fill(row6.begin(), row6.begin() + static_cast<long>(run), 1);
        std::fill(row6.begin() + static_cast<long>(run), row6.begin() + static_cast<long>(run) + 3, c.value);
        EXPECT_EQ(ShownRow(5, 320), std::vector<uint8_t>(320, 1));
        EXPECT_EQ(ShownRow(6, 320), row6);
        EXPECT_EQ(ShownRow(7, 320), std::vector<uint8_t>(320, 0));
    }
}

// A 16-colour image whose data ends the file exactly one byte after the
// first block: that last byte is carried over to a read that finds nothing
// more, and it still completes the last row. The data is a run of 34 and
// 2046 pixel bytes, 13 rows of 4 planes x 40 bytes.
TEST_F(PcxView, TheFilesLastByteCarriedOverStillCompletesTheLastRow) {
    std::string data = Bytes({0xE2, 0x11});
    for (int i = 0; i < 2046; ++i) data += static_cast<char>(1 + i % 0x3F);
    ASSERT_EQ(data.size(), 2048u);
    View(PcxHeaderBytes({.planes = 4, .bytesPerLine = 40}) + data);
    ASSERT_EQ(user.mode, 0x0D);
    const std::vector<uint8_t> lastPlane(data.end() - 40, data.end());
    EXPECT_EQ(std::vector<uint8_t>(user.planes[3].begin() + 12 * 40, user.planes[3].begin() + 13 * 40),
              lastPlane);
}

// Rows longer than the 320-byte row buffer keep their first 320 bytes and
// stay aligned; nothing is drawn after screen row 199.
TEST_F(PcxView, LongRowsAreCutAndRowsPastTheScreenDropped) {
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 400; ++x) pixels.push_back(static_cast<uint8_t>(x < 320 ? y + 1 : 0x77));
    }
    View(Pcx256({.bytesPerLine = 400}, EncodeRuns(pixels)));
    for (int y = 0; y < 3; ++y) EXPECT_EQ(ShownRow(y, 320), std::vector<uint8_t>(320, y + 1));
    EXPECT_EQ(ShownRow(3, 320), std::vector<uint8_t>(320, 0));

    PowerOn();
    user = PcxUser{};
    View(Pcx256({}, EncodeRuns(std::vector<uint8_t>(201 * 320, 0x21))));
    EXPECT_EQ(ShownRow(199, 320), std::vector<uint8_t>(320, 0x21));
    EXPECT_EQ(std::vector<uint8_t>(user.graphics.begin() + 64000, user.graphics.end()),
              std::vector<uint8_t>(pc::kGraphicsMemoryBytes - 64000, 0));

    PowerOn();
    user = PcxUser{};
    View(PcxHeaderBytes({.planes = 4, .bytesPerLine = 40}) + EncodeRuns(std::vector<uint8_t>(201 * 160, 0xFF)));
    for (int p = 0; p < 4; ++p) {
        EXPECT_EQ(user.planes[p][7999], 0xFF) << "plane " << p;
        EXPECT_EQ(user.planes[p][8000], 0x00) << "plane " << p;
    }
}

// Layouts this viewer cannot show properly, and cut files: the viewing
// ends with its one key, and only what lies inside the row buffer and the
// 64 KB planes is written.
TEST_F(PcxView, OddLayoutsAndCutFilesStayInsideTheirBuffers) {
    std::string rowsOf2000;
    for (int y = 0; y < 40; ++y) rowsOf2000 += std::string(2000, static_cast<char>(y + 1));
    const std::string image256 = Pcx256({}, std::string(64000, '\x05'));
    struct Case {
        const char* name;
        std::string file;
        std::function<void(const PcxUser&)> check;
    };
    const Case cases[] = {
        {"rows of 4 x 65535 bytes never complete", Pcx256({.planes = 4, .bytesPerLine = 65535}, std::string(70000, '\x05')),
         [](const PcxUser& u) { EXPECT_EQ(u.graphics, std::vector<uint8_t>(pc::kGraphicsMemoryBytes, 0)); }},
        {"rows of no bytes", Pcx256({.bytesPerLine = 0}, std::string(640, '\x05')),
         [](const PcxUser& u) { EXPECT_EQ(u.graphics, std::vector<uint8_t>(pc::kGraphicsMemoryBytes, 0)); }},
        {"16 colours in one plane of 320 bytes: planes 1 to 3 lie outside the row",
         PcxHeaderBytes({.planes = 1, .bytesPerLine = 320}) + std::string(640, '\x0F'),
         [](const PcxUser& u) {
             EXPECT_EQ(u.planes[0][320], 0x0F);
             for (int p = 1; p < 4; ++p) EXPECT_EQ(u.planes[p][0], 0x00) << "plane " << p;
         }},
        {"16-colour rows of 2000 bytes: row 33 would lie past the 64 KB plane",
         PcxHeaderBytes({.planes = 1, .bytesPerLine = 2000}) + rowsOf2000,
         [](const PcxUser& u) {
             EXPECT_EQ(u.planes[0][32 * 2000], 33);
             EXPECT_EQ(u.planes[0][66000 - 65536], 0);
         }},
        {"a 256-colour file cut inside its data is a 16-colour file", image256.substr(0, 128 + 1000),
         [](const PcxUser& u) { EXPECT_EQ(u.mode, 0x0D); }},
        {"a run introducer as the file's last byte", PcxHeaderBytes({}) + std::string(319, '\x05') + '\xC5',
         [](const PcxUser& u) { EXPECT_EQ(u.planes[0][0], 0x00); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerOn();
        user = PcxUser{};
        View(c.file);
        EXPECT_EQ(user.waits, 1);
        c.check(user);
        EXPECT_EQ(pc::VideoMode(), 0x03);
    }
}

TEST_F(PcxView, TwoFiftySixColourImageShowsWithItsOwnPalette) {
    View(Pcx256({}, EncodeRuns(std::vector<uint8_t>(320, 0x80))));
    ASSERT_EQ(user.mode, 0x13);
    const std::string palette = Palette256();
    for (int i = 0; i < 768; ++i) {
        ASSERT_EQ(user.dac[i], static_cast<uint8_t>(palette[i]) >> 2) << "DAC byte " << i;
    }
}

// A 16-colour image: 4 planes of 40 bytes a row, the header's palette.
// Row 0: plane 0 all set, plane 1 clear, plane 2 all set, plane 3 the left
// half set, so its left half is colour 13 and its right half colour 5.
// Row 1: only plane 3 set, colour 8.
TEST_F(PcxView, SixteenColourImageShowsEveryColourFromTheHeaderPalette) {
    std::vector<uint8_t> palette;
    for (int i = 0; i < 16; ++i) {
        palette.push_back(static_cast<uint8_t>((i & 1) ? 255 : 0));
        palette.push_back(static_cast<uint8_t>((i & 2) ? 170 : 85));
        palette.push_back(static_cast<uint8_t>(i * 4));
    }
    std::vector<uint8_t> pixels(40, 0xFF);
    pixels.resize(80, 0x00);
    pixels.resize(120, 0xFF);
    pixels.resize(140, 0xFF);
    pixels.resize(160, 0x00);
    pixels.resize(280, 0x00);
    pixels.resize(320, 0xFF);
    View(PcxHeaderBytes({.version = 2, .planes = 4, .bytesPerLine = 40, .palette16 = palette}) +
         EncodeRuns(pixels));

    ASSERT_EQ(user.mode, 0x0D);
    const uint8_t expectedPlanes[2][4] = {{0xFF, 0x00, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0xFF}};
    for (int y = 0; y < 2; ++y) {
        for (int p = 0; p < 4; ++p) {
            EXPECT_EQ(user.planes[p][y * 40], expectedPlanes[y][p]) << "row " << y << " plane " << p;
        }
    }
    EXPECT_EQ(user.planes[3][39], 0x00);
    // The screen gets the 6-bit DAC levels as v * 255 / 63, rounded.
    auto colour = [&](int index) {
        std::array<int, 3> rgb{};
        for (int k = 0; k < 3; ++k) rgb[k] = ((palette[index * 3 + k] & 63) * 255 + 31) / 63;
        return rgb;
    };
    auto pixel = [&](int x, int y) {
        const uint8_t* p = &user.frame->rgb[(y * 320 + x) * 3];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(pixel(0, 0), colour(13));
    EXPECT_EQ(pixel(319, 0), colour(5));
    EXPECT_EQ(pixel(100, 1), colour(8));
    EXPECT_EQ(pixel(0, 2), colour(0));
}

// The header palette keeps the low six bits of each byte: the EGA levels
// come out right, any other level wraps (128 gives 0, 200 gives 8).
TEST_F(PcxView, HeaderPaletteKeepsLowSixBitsKeptOnPurpose) {
    std::vector<uint8_t> palette = {0, 85, 170, 255, 128, 200};
    View(PcxHeaderBytes({.planes = 4, .bytesPerLine = 40, .palette16 = palette}) +
         std::string(160, '\0'));
    ASSERT_EQ(user.mode, 0x0D);
    const std::vector<uint8_t> registers01(user.dac.begin(), user.dac.begin() + 6);
    EXPECT_EQ(registers01, (std::vector<uint8_t>{0, 21, 42, 63, 0, 8}));
}

// ---- The header checks, in their order.

enum class Outcome { Nothing, NotPcx, PaletteBox, SizeBox, Shown };

constexpr const char* kPaletteMessage = "Only images with EGA or VGA palettes are currently supported.";
constexpr const char* kSizeMessage = "Only 320x200 mode is currently supported.";

struct HeaderCase {
    const char* name;
    bool present;
    std::string bytes;
    Outcome outcome;
};

std::string WithByte(std::string bytes, std::size_t at, uint8_t value) {
    bytes[at] = static_cast<char>(value);
    return bytes;
}

TEST_F(PcxView, HeaderChecksRefuseWithTheirMessages) {
    const std::string image = Pcx256({}, EncodeRuns(std::vector<uint8_t>(640, 1)));
    const HeaderCase cases[] = {
        {"a file that cannot be opened", false, "", Outcome::Nothing},
        {"first byte 11", true, WithByte(image, 0, 11), Outcome::NotPcx},
        {"first byte 0", true, WithByte(image, 0, 0), Outcome::NotPcx},
        {"127 bytes", true, image.substr(0, 127), Outcome::NotPcx},
        {"empty file", true, "", Outcome::NotPcx},
        {"version 3", true, WithByte(image, 1, 3), Outcome::PaletteBox},
        {"version 3 at 640x480", true, PcxHeaderBytes({.version = 3, .horizontal = 640, .vertical = 480}),
         Outcome::PaletteBox},
        {"version 0", true, WithByte(image, 1, 0), Outcome::PaletteBox},
        {"two planes", true, WithByte(image, 65, 2), Outcome::PaletteBox},
        {"three planes of 8 bits (true colour)", true, WithByte(image, 65, 3), Outcome::PaletteBox},
        {"no planes", true, WithByte(image, 65, 0), Outcome::PaletteBox},
        {"255 planes", true, WithByte(image, 65, 255), Outcome::PaletteBox},
        {"four planes of 8 bits", true, PcxHeaderBytes({.planes = 4, .bitsPerPixel = 8}), Outcome::PaletteBox},
        {"one plane of 4 bits (packed pixels)", true, PcxHeaderBytes({.bitsPerPixel = 4}), Outcome::PaletteBox},
        {"three planes at 640x480: the palette test comes first", true,
         PcxHeaderBytes({.horizontal = 640, .vertical = 480, .planes = 3, .xMax = 639, .yMax = 479}),
         Outcome::PaletteBox},
        {"640x480 by fields and window", true,
         PcxHeaderBytes({.horizontal = 640, .vertical = 480, .xMax = 639, .yMax = 479}), Outcome::SizeBox},
        {"320x201 by fields and window", true, PcxHeaderBytes({.vertical = 201, .yMax = 200}), Outcome::SizeBox},
        {"321x200 by fields and window", true, PcxHeaderBytes({.horizontal = 321, .xMax = 320}), Outcome::SizeBox},
        {"window 321x200, fields 300 dpi", true,
         PcxHeaderBytes({.horizontal = 300, .vertical = 300, .xMax = 320}), Outcome::SizeBox},
        {"window upside down", true,
         PcxHeaderBytes({.horizontal = 0, .vertical = 0, .xMin = 319, .yMin = 199, .xMax = 0, .yMax = 0}),
         Outcome::SizeBox},
        {"window wrapping round 65536", true,
         PcxHeaderBytes({.horizontal = 0, .vertical = 0, .xMin = 65535, .xMax = 318}), Outcome::SizeBox},
        {"just the header", true, PcxHeaderBytes({}), Outcome::Shown},
        {"version 2", true, WithByte(image, 1, 2), Outcome::Shown},
        {"one plane of 1 bit (two colours)", true, PcxHeaderBytes({.bitsPerPixel = 1}), Outcome::Shown},
        {"four planes of 1 bit", true, PcxHeaderBytes({.planes = 4, .bytesPerLine = 40}), Outcome::Shown},
        {"window 320x200, fields 640x480", true, PcxHeaderBytes({.horizontal = 640, .vertical = 480}),
         Outcome::Shown},
        {"window 320x200 from (10, 20), fields 0", true,
         PcxHeaderBytes({.horizontal = 0, .vertical = 0, .xMin = 10, .yMin = 20, .xMax = 329, .yMax = 219}),
         Outcome::Shown},
        {"fields 320x200, window 640x480", true, PcxHeaderBytes({.xMax = 639, .yMax = 479}), Outcome::Shown},
    };
    for (const HeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        PowerOn();
        user = PcxUser{};
        px::SetCursorPos(5, 10);
        const uint64_t elapsed = View(c.present ? &c.bytes : nullptr);
        EXPECT_EQ(user.waits > 0, c.outcome == Outcome::Shown) << "waits for a key";
        const bool refused = c.outcome != Outcome::Nothing && c.outcome != Outcome::Shown;
        if (refused) {
            EXPECT_EQ(elapsed, 750000u);
        }
        EXPECT_EQ(RowChars(5).substr(9, 21) == "Not a valid PCX file.", c.outcome == Outcome::NotPcx);
        const std::string message = RowChars(13);
        EXPECT_EQ(message.find(kPaletteMessage) != std::string::npos, c.outcome == Outcome::PaletteBox);
        EXPECT_EQ(message.find(kSizeMessage) != std::string::npos, c.outcome == Outcome::SizeBox);
        if (c.outcome == Outcome::Nothing) {
            EXPECT_EQ(elapsed, 0u);
            EXPECT_EQ(RowChars(5), std::string(80, ' '));
        }
        EXPECT_EQ(pc::VideoMode(), 0x03);
    }
}

// The plain message goes through DOS standard output at the cursor, in the
// console's attribute, and leaves the cursor on the next line.
TEST_F(PcxView, NotPcxMessageIsWrittenAtTheCursor) {
    px::SetCursorPos(5, 10);
    View(std::string("GIF89a"));
    EXPECT_EQ(RowChars(5, 30), std::string(9, ' ') + "Not a valid PCX file.");
    EXPECT_EQ(RowAttrs(5)[9], 0x07);
    EXPECT_EQ(pc::VideoCursorRow(), 5);
    EXPECT_EQ(pc::VideoCursorColumn(), 0);
}

// The box on the 25-line browser screen: rows 11 to 15 in attribute 08h,
// the frame on rows 12 to 14, the message white and centred in 75 columns
// from column 3.
TEST_F(PcxView, ErrorBoxFramesTheCentredMessage) {
    px::PcxErrorBox(kSizeMessage);
    const std::string top = RowChars(12);
    EXPECT_EQ(top.substr(0, 8), " \xDC\xDB\xDB\xDF\xDF\xDF\xB2");
    EXPECT_EQ(top.substr(72, 8), "\xDF\xDF\xDF\xDB\xDB\xDC  ");
    const std::string bottom = RowChars(14);
    EXPECT_EQ(bottom.substr(0, 4), " \xDF\xDB\xDB");
    EXPECT_EQ(bottom.substr(72, 8), "\xDC\xDC\xDC\xDB\xDB\xDF  ");
    const std::string middle = std::string("\xDE\xDB") + std::string(17, ' ') + kSizeMessage +
                               std::string(75 - 17 - 41, ' ') + "\xDB\xDD ";
    EXPECT_EQ(RowChars(13), middle);

    const std::vector<uint8_t> attrs = RowAttrs(13);
    for (int c = 0; c < 80; ++c) {
        const bool message = c >= 2 && c < 2 + 17 + 41;
        EXPECT_EQ(attrs[c], message ? 0x0F : 0x08) << "row 13 column " << c + 1;
    }
    for (int row : {11, 15}) {
        EXPECT_EQ(RowAttrs(row), std::vector<uint8_t>(80, 0x08)) << "row " << row;
        EXPECT_EQ(RowChars(row), std::string(80, ' ')) << "row " << row;
    }
    EXPECT_EQ(RowAttrs(10), std::vector<uint8_t>(80, 0x07));
    EXPECT_EQ(RowAttrs(16), std::vector<uint8_t>(80, 0x07));
}

TEST_F(PcxView, ErrorBoxCutsALongMessageTo75Columns) {
    px::PcxErrorBox(std::string(80, 'x'));
    EXPECT_EQ(RowChars(13), std::string("\xDE\xDB") + std::string(75, 'x') + "\xDB\xDD ");
}

// ---- Keys while decoding: the keyboard is looked at once after each
// block is read. The image has 200 rows of 320 literal bytes; the first
// block gives six whole rows.

TEST_F(PcxView, EscapeStopsDecodingAtTheNextBlockAndThePictureStaysUntilAKey) {
    struct Case {
        const char* name;
        uint16_t key;
        int rowsShown;
    };
    const Case cases[] = {
        {"Escape after the first block", pc::key::Escape, 6},
        {"another key is dropped", pc::key::Character('a'), 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PowerOn();
        user = PcxUser{};
        user.keyAtPoll = 2;
        user.key = c.key;
        View(Pcx256({.encoding = 0}, std::string(64000, '\x2A')));
        ASSERT_EQ(user.waits, 1) << "one key after the beep";
        int rows = 0;
        while (rows < 200 && ShownRow(rows, 320) == std::vector<uint8_t>(320, 0x2A)) ++rows;
        EXPECT_EQ(rows, c.rowsShown);
        if (rows < 200) {
            EXPECT_EQ(ShownRow(rows, 320), std::vector<uint8_t>(320, 0));
        }
        EXPECT_FALSE(px::AbortRequested);
        EXPECT_FALSE(px::RenderAborted);
        EXPECT_EQ(pc::VideoMode(), 0x03);
    }
}

}  // namespace
}  // namespace pxtest
