// Palette pictures written as PNG and read back with libpng: the header,
// the palette and every pixel's index, for pictures of one band and of
// many, at four and at eight bits a pixel.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "host/common/png_writer.h"

namespace {

namespace fs = std::filesystem;

// Checks palette PNG writing by a round trip: the fixture gives each test a fresh directory, a
// formula supplies the pixel indices, the writer under test saves them, and libpng reads the file
// back into plain vectors. The same formula then serves as the expected value, so no reference
// pictures are stored. A second test gives the writer sizes, palettes and destinations it must
// refuse.
struct Decoded {
    int width = 0;
    int height = 0;
    int depth = 0;
    int colourType = -1;
    std::vector<uint8_t> palette;  // red, green, blue
    std::vector<uint8_t> indices;  // one byte a pixel
};

bool Decode(const fs::path& path, Decoded& out) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // A libpng error in any later call jumps back here, so a damaged file ends as false with the
    // reader and the file both released.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out.width = static_cast<int>(png_get_image_width(png, info));
    out.height = static_cast<int>(png_get_image_height(png, info));
    // Read before the transformations below are applied; afterwards libpng would report 8 for a
    // 4-bit file.
    out.depth = png_get_bit_depth(png, info);
    out.colourType = png_get_color_type(png, info);
    png_colorp palette = nullptr;
    int colours = 0;
    // The colours belong to libpng and go away with the info struct, hence the copy. Without a
    // palette chunk the count stays 0.
    png_get_PLTE(png, info, &palette, &colours);
    for (int i = 0; i < colours; ++i) {
        out.palette.insert(out.palette.end(), {palette[i].red, palette[i].green, palette[i].blue});
    }
    // Spreads 4-bit pixels to one byte each without scaling the values. It must precede
    // png_read_update_info; otherwise a row would arrive with two pixels in a byte.
    png_set_packing(png);
    png_read_update_info(png, info);
    out.indices.assign(static_cast<std::size_t>(out.width) * out.height, 0);
    for (int y = 0; y < out.height; ++y) {
        png_read_row(png, out.indices.data() + static_cast<std::size_t>(y) * out.width, nullptr);
    }
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return true;
}

// Art-like rows: runs of 8 pixels in colours that change every 16 rows,
// with rows that repeat and rows that do not, so the deflate stream has
// matches across the bands' seams.
uint8_t Pattern(int x, int y, int colours) {
    // Rows that share y / 16 and are not multiples of 5 come out identical. On the others x enters
    // the hash too: at y 0 with 16 colours, x 0 to 7 give 0 to 7, where y 1 gives 0 for all eight.
    uint32_t h = static_cast<uint32_t>(x / 8) * 2654435761u ^ static_cast<uint32_t>(y / 16) * 40503u;
    if (y % 5 == 0) h ^= static_cast<uint32_t>(x) * 97u;
    h ^= h >> 13;
    return static_cast<uint8_t>(h % static_cast<uint32_t>(colours));
}

class PalettePng : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "palette_png_XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so the real name is known only after
        // the call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    fs::path dir_;
};

TEST_F(PalettePng, EveryPixelReadsBack) {
    struct Case {
        int width;
        int height;
        int colours;
        int depth;
    };
    // The depth turns on the colour count: 2 and 16 colours expect 4 bits, while 17, one more than
    // 4 bits can number, expects 8.
    const std::vector<Case> cases = {
        {1, 1, 2, 4},       // the smallest picture
        {641, 700, 16, 4},  // odd width: the last pixel of a row alone in its byte
        {640, 9000, 16, 4},  // many bands of rows
        {333, 5000, 256, 8},  // eight bits a pixel, several bands
        {80, 3, 17, 8},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.width) + "x" + std::to_string(c.height) + " in " +
                                 std::to_string(c.colours) + " colours";
        std::vector<uint8_t> palette;
        for (int i = 0; i < c.colours; ++i) {
            // Blue wraps at 256: entry 40 is 40, 215, 24. Differing channels make a swapped order
            // show up.
            palette.insert(palette.end(), {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i),
                                           static_cast<uint8_t>(i * 7)});
        }
        const fs::path path = dir_ / "picture.png";
        ASSERT_TRUE(host::WritePalettePng(path.string(), c.width, c.height, palette.data(), c.colours,
                                          [&c](int y, uint8_t* row) {
                                              for (int x = 0; x < c.width; ++x) {
                                                  row[x] = Pattern(x, y, c.colours);
                                              }
                                          }))
            << name;
        Decoded decoded;
        ASSERT_TRUE(Decode(path, decoded)) << name;
        EXPECT_EQ(decoded.width, c.width) << name;
        EXPECT_EQ(decoded.height, c.height) << name;
        EXPECT_EQ(decoded.depth, c.depth) << name;
        EXPECT_EQ(decoded.colourType, PNG_COLOR_TYPE_PALETTE) << name;
        EXPECT_EQ(decoded.palette, palette) << name;
        // The size stands for "no mismatch". The scan stops at the first bad pixel, giving one
        // message instead of possibly millions.
        std::size_t firstWrong = decoded.indices.size();
        for (std::size_t i = 0; i < decoded.indices.size() && firstWrong == decoded.indices.size(); ++i) {
            // Index 1000 at width 641 is x 359, y 1.
            const int x = static_cast<int>(i % c.width);
            const int y = static_cast<int>(i / c.width);
            if (decoded.indices[i] != Pattern(x, y, c.colours)) firstWrong = i;
        }
        EXPECT_EQ(firstWrong, decoded.indices.size())
            << name << ": first wrong pixel at x " << firstWrong % c.width << ", y "
            << firstWrong / c.width;
    }
}

TEST_F(PalettePng, RefusesWhatItCannotWrite) {
    const uint8_t palette[3] = {1, 2, 3};
    auto row = [](int, uint8_t* r) { r[0] = 0; };
    // Each call has one fault: no colours, no width, no height, then a parent directory that does
    // not exist.
    EXPECT_FALSE(host::WritePalettePng((dir_ / "a.png").string(), 1, 1, palette, 0, row));
    EXPECT_FALSE(host::WritePalettePng((dir_ / "b.png").string(), 0, 1, palette, 1, row));
    EXPECT_FALSE(host::WritePalettePng((dir_ / "c.png").string(), 1, 0, palette, 1, row));
    EXPECT_FALSE(host::WritePalettePng((dir_ / "no" / "d.png").string(), 1, 1, palette, 1, row));
    EXPECT_FALSE(fs::exists(dir_ / "a.png"));
    // On Linux this device opens normally but fails writes as a full disk does, so the refusal has
    // to come from noticing a failed write.
    if (fs::exists("/dev/full")) {
        auto wide = [](int, uint8_t* r) { std::fill_n(r, 640, 1); };
        EXPECT_FALSE(host::WritePalettePng("/dev/full", 640, 4000, palette, 1, wide));
    }
}

}  // namespace
