#include "host/common/partial_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>

namespace host {
namespace {

// The temporary names of the files being written, for the urgent way out
// (a signal's handler, the watchdog), which runs no destructor: fixed slots
// a handler may read.
// A slot is free (0), taken while its name is written (2), or names a file
// that may be there (1): a name is given before the file is made, so that
// no moment leaves a file the handler does not know.
struct Slot {
    char name[PATH_MAX] = {};
    volatile sig_atomic_t used = 0;
};
constexpr int kSlots = 8;
Slot gSlots[kSlots];

int TakeSlot() {
    for (int i = 0; i < kSlots; ++i) {
        if (gSlots[i].used != 0) continue;
        gSlots[i].used = 2;
        return i;
    }
    return -1;
}

void NameSlot(int slot, const std::string& name) {
    if (slot < 0 || name.size() >= PATH_MAX) return;
    gSlots[slot].used = 2;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    std::memcpy(gSlots[slot].name, name.c_str(), name.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    gSlots[slot].used = 1;
}

void GiveSlot(int slot) {
    if (slot >= 0) gSlots[slot].used = 0;
}

}  // namespace

void RemovePartialFiles() {
    for (Slot& slot : gSlots) {
        if (slot.used == 1) unlink(slot.name);
    }
}

bool PartialFile::Make(const std::string& path, std::string& error) {
    Drop();
    target_ = path;
    // A link is written through, to the file it names, as opening it
    // would; a file there that this user may not write, or a folder,
    // stays and is the reason.
    struct stat there {};
    std::error_code unresolved;
    if (lstat(path.c_str(), &there) == 0 && S_ISLNK(there.st_mode)) {
        const std::filesystem::path named = std::filesystem::canonical(path, unresolved);
        if (!unresolved) target_ = named;
    }
    const bool exists = stat(target_.c_str(), &there) == 0;
    const int refused = !exists ? 0 : S_ISDIR(there.st_mode) ? EISDIR : access(target_.c_str(), W_OK) != 0 ? errno : 0;
    if (refused != 0) {
        error = "cannot write " + path + ": " + std::strerror(refused);
        errno = refused;
        return false;
    }
    // A device or a pipe has no name to give: it is written as it is.
    direct_ = exists && !S_ISREG(there.st_mode);
    if (direct_) {
        file_ = std::fopen(target_.c_str(), "wb");
        if (file_ == nullptr) {
            error = "cannot write " + path + ": " + std::strerror(errno);
            return false;
        }
        return true;
    }
    static std::atomic<unsigned> made{0};
    const std::string stem =
        (target_.parent_path() / ("." + target_.filename().string() + ".partial-" + std::to_string(getpid()) + "-"))
            .string();
    // Created as open(2) creates a file, with what the umask lets through.
    int fd = -1;
    slot_ = TakeSlot();
    for (int tries = 0; tries < 100 && fd < 0; ++tries) {
        partial_ = stem + std::to_string(made++);
        NameSlot(slot_, partial_);
        fd = open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        GiveSlot(slot_);
        slot_ = -1;
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // A file written again keeps its permissions.
    if (exists) fchmod(fd, there.st_mode & 07777);
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int reason = errno;
        error = "cannot write " + path + ": " + std::strerror(reason);
        close(fd);
        unlink(partial_.c_str());
        GiveSlot(slot_);
        slot_ = -1;
        errno = reason;
        return false;
    }
    return true;
}

bool PartialFile::Written(std::string& error) {
    if (file_ == nullptr) return false;
    if (std::ferror(file_) == 0 && std::fflush(file_) == 0) return true;
    const int reason = errno;
    error = "cannot write " + target_.string() + ": " + std::strerror(reason);
    errno = reason;
    return false;
}

bool PartialFile::Keep(std::string& error) {
    if (!Written(error)) {
        Drop();
        return false;
    }
    const bool closed = std::fclose(file_) == 0;
    file_ = nullptr;
    const bool renamed = closed && (direct_ || std::rename(partial_.c_str(), target_.c_str()) == 0);
    const int reason = errno;
    if (!renamed && !direct_) unlink(partial_.c_str());
    GiveSlot(slot_);
    slot_ = -1;
    if (!renamed) {
        error = "cannot write " + target_.string() + ": " + std::strerror(reason);
        errno = reason;
    }
    return renamed;
}

void PartialFile::Drop() {
    if (file_ == nullptr) return;
    const int reason = errno;
    std::fclose(file_);
    file_ = nullptr;
    if (!direct_) unlink(partial_.c_str());
    GiveSlot(slot_);
    slot_ = -1;
    errno = reason;
}

}  // namespace host
