// A host tree as a test compares it: every entry under a folder, links not
// followed, as "file <mode> <content>", "link <target>", "dir" or "special".
#pragma once

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace browser_test {

inline std::string FileEntry(const std::string& content, mode_t mode = 0644) {
    char octal[8] = {};
    std::snprintf(octal, sizeof octal, "%o", static_cast<unsigned>(mode));
    return std::string("file ") + octal + " " + content;
}

using Tree = std::map<std::string, std::string>;

inline Tree TreeOf(const std::filesystem::path& top) {
    namespace fs = std::filesystem;
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path& path = it->path();
        const std::string name = path.lexically_relative(top).string();
        if (it->is_symlink()) {
            tree[name] = "link " + fs::read_symlink(path).string();
        } else if (it->is_directory()) {
            tree[name] = "dir";
        } else if (!it->is_regular_file()) {
            tree[name] = "special";  // a FIFO or device, never opened
        } else {
            struct stat info {};
            lstat(path.c_str(), &info);
            std::ifstream in(path, std::ios::binary);
            tree[name] = FileEntry(std::string(std::istreambuf_iterator<char>(in), {}), info.st_mode & 0777);
        }
    }
    return tree;
}

}  // namespace browser_test
