#include "host/common/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace host {

bool PartialFile::Make(const std::string& path, std::string& error) {
    Drop();
    target_ = path;
    std::string pattern = (target_.parent_path() / ("." + target_.filename().string() + ".partial-XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    partial_ = pattern;
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        close(fd);
        unlink(partial_.c_str());
        return false;
    }
    return true;
}

bool PartialFile::Keep(std::string& error) {
    if (file_ == nullptr) return false;
    const bool written = std::ferror(file_) == 0 && std::fflush(file_) == 0;
    const int reason = errno;
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    if (!written || !closed || std::rename(partial_.c_str(), target_.c_str()) != 0) {
        error = "cannot write " + target_.string() + ": " + std::strerror(written && closed ? errno : reason);
        unlink(partial_.c_str());
        return false;
    }
    return true;
}

void PartialFile::Drop() {
    if (file_ == nullptr) return;
    std::fclose(file_);
    file_ = nullptr;
    unlink(partial_.c_str());
}

}  // namespace host
