// Running px --export and reading what it wrote.
#pragma once

#include <png.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/px/px_run.h"

namespace pxtest {

struct ExportResult {
    int exitCode = -1;
    std::string error;  // what px wrote on standard error
};

// tempDir, when given, is the TMPDIR of the run; options come between
// "--export" and the input.
inline ExportResult RunExport(const std::filesystem::path& in, const std::filesystem::path& out,
                              const std::filesystem::path& errorFile,
                              const std::filesystem::path& tempDir = {},
                              const std::vector<std::string>& options = {}) {
    std::vector<std::pair<std::string, std::string>> environment;
    // With no tempDir the list stays empty and no TMPDIR is passed to RunProgram.
    if (!tempDir.empty()) environment.emplace_back("TMPDIR", tempDir.string());
    std::vector<std::string> args = {kPxBinary, "--export"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(in.string());
    args.push_back(out.string());
    ExportResult result;
    result.exitCode = RunProgram(args, errorFile, environment);
    // The whole of errorFile becomes the error text, so runs going on at the same time need
    // separate files.
    result.error = ReadFile(errorFile);
    return result;
}

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;
    // Rows are packed top to bottom at three bytes a pixel: with width 640, (8, 1) starts at byte
    // (640 + 8) * 3 = 1944. Nothing checks the range, so x and y must lie inside the picture.
    const uint8_t* At(int x, int y) const { return rgb.data() + (y * width + x) * 3; }
};

inline bool ReadPicture(const std::filesystem::path& path, Picture& picture) {
    // libpng's simplified API needs the struct zeroed and its version set before the first call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.string().c_str())) return false;
    // The format must be set before PNG_IMAGE_SIZE, which computes the buffer size from it: 640 by
    // 16 gives 30720 bytes.
    image.format = PNG_FORMAT_RGB;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb.assign(PNG_IMAGE_SIZE(image), 0);
    // A row stride of 0 means rows without padding, the layout At relies on. If this step fails,
    // picture already has its new size.
    return png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) != 0;
}

}  // namespace pxtest
