/*
 * Stores 8-bit RGB rows as a PNG through libpng, top row first. The unique_ptr closes the file on
 * each way out, while the libpng structs need png_destroy_write_struct by hand.
 */
#include "host/common/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>

namespace host {

bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "wb"),
                                                         &std::fclose);
    if (!file) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    // A libpng error in a later call jumps back here with a nonzero value, so one branch cleans up
    // for them all.
    if (info == nullptr || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file.get());
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < height; ++y) {
        png_write_row(png, const_cast<png_bytep>(rgb + static_cast<std::size_t>(y) * width * 3));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Pushes buffered bytes out while a failure, such as a full disk, can still be returned.
    return std::fflush(file.get()) == 0;
}

}  // namespace host
