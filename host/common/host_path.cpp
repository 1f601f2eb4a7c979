#include "host/common/host_path.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <system_error>

#include "host/packs/pack_reader.h"

namespace host {

namespace fs = std::filesystem;

namespace {

bool IsArchiveName(std::string_view word) {
    constexpr std::string_view kExtension = ".zip";
    // The name needs something before the extension: ".zip" alone is a hidden file, not a pack.
    if (word.size() <= kExtension.size()) return false;
    const std::string_view tail = word.substr(word.size() - kExtension.size());
    for (std::size_t i = 0; i < tail.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(tail[i])) != kExtension[i]) return false;
    }
    return true;
}

// Why a file or folder that is there cannot be used: the system's words
// for a failed open (a folder must be listed and searched as well); ""
// when it can.
std::string Unreadable(const std::string& path, bool directory) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | (directory ? O_DIRECTORY : 0));
    if (fd < 0) return std::generic_category().message(errno);
    close(fd);
    if (directory && faccessat(AT_FDCWD, path.c_str(), X_OK, AT_EACCESS) != 0) {
        return std::generic_category().message(errno);
    }
    return "";
}

}  // namespace

bool IsSwitchWord(std::string_view word) {
    if (word.size() < 2 || (word[0] != '/' && word[0] != '-')) return false;
    const std::size_t colon = word.find(':');
    // The name runs from after the sign up to the colon: "/M:VGA50" has its colon at 2, which
    // leaves one character, "M".
    const std::string_view name = word.substr(1, colon == std::string_view::npos ? std::string_view::npos : colon - 1);
    if (colon == std::string_view::npos && name == "?") return true;
    if (name.empty()) return false;
    for (char c : name) {
        if (!std::isalpha(static_cast<unsigned char>(c))) return false;
    }
    // Without a colon only a single letter passes, so "/V" is a switch and "/tmp" can still be a
    // path.
    return colon != std::string_view::npos || name.size() == 1;
}

bool IsDosFileSpec(std::string_view word) {
    if (word.find_first_of("*?\\") != std::string_view::npos) return true;
    return word.size() >= 2 && std::isalpha(static_cast<unsigned char>(word[0])) && word[1] == ':';
}

HostPath FindHostPath(const std::vector<std::string>& words) {
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (IsSwitchWord(words[i])) continue;
        HostPath found;
        // An empty word is no word to DOS either.
        if (words[i].empty()) return found;
        const bool dosMeaning = IsDosFileSpec(words[i]);
        std::error_code error;
        const fs::file_status status = fs::status(words[i], error);
        if (error) {
            if (!dosMeaning) found.problem = error.message();
            found.word = i;
            return found;
        }
        const bool directory = fs::is_directory(status);
        if (directory || fs::is_regular_file(status)) {
            // There but not to be read: said as for one that is not there.
            found.problem = Unreadable(words[i], directory);
            if (!found.problem.empty()) {
                found.word = i;
                return found;
            }
        }
        if (directory) {
            found.kind = HostPathKind::Directory;
        } else if (fs::is_regular_file(status)) {
            // A pack by its content or its name (every kind the pack drive
            // reads), or an archive of another kind, which the drive refuses
            // by name.
            found.kind = IsPackFile(words[i]) || IsArchiveName(words[i]) ? HostPathKind::Archive : HostPathKind::File;
        } else {
            if (!dosMeaning) found.problem = "Not a regular file or directory";
            found.word = i;
            return found;
        }
        // A link is followed: a file's directory is the one that holds it.
        found.path = fs::canonical(words[i], error);
        if (error) return {};
        found.word = i;
        return found;
    }
    return {};
}

}  // namespace host
