// A folder of the benchmark's own under the temporary folder, removed with
// all it holds when it goes; emptied first when asked (several objects of
// one name share the folder).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace pxbench {

class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& name, bool emptied = false) {
        path_ = std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()));
        std::error_code ignored;
        if (emptied) std::filesystem::remove_all(path_, ignored);
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace pxbench
