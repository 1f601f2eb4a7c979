// Writing 24-bit RGB pictures as PNG files.
#pragma once

#include <cstdint>
#include <string>

namespace host {

// rgb holds width * height pixels of three bytes, rows from the top.
bool WritePng(const std::string& path, int width, int height, const uint8_t* rgb);

}  // namespace host
