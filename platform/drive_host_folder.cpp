// A host folder as a DOS drive.
//
// The root is opened once, when the drive is made; every later path is
// resolved from that descriptor at the moment of its use, with openat2's
// RESOLVE_BENEATH where the kernel has it and a walk of the same rules
// otherwise: a link is followed only while it stays beneath the root (an
// absolute link, or one whose ".." climbs above the root, is refused), and
// magic links (/proc) never. So a link checked when a folder was listed
// cannot lead out later: the open itself is the check.
//
// Only regular files are opened for data. An entry that is a FIFO, socket
// or device at the moment of the open is refused as missing, and the open
// never waits: it is made non-blocking and its type checked before use.
// A change (create, write open, delete, attribute) opens the entry's folder
// beneath the root and acts on the entry there without following it.
//
// A copy is written into a file of its own beneath the target folder that
// has no name (O_TMPFILE), or, where the file system has no such files, a
// hidden name made with O_EXCL; it is linked into place under its real name
// only once it is whole, with a call that never replaces an entry (linkat,
// or renameat2 with RENAME_NOREPLACE). Its bytes come by a reflink where the
// file system shares extents, else by copy_file_range (read and write
// across file systems that refuse it), data extents only, so holes stay
// holes. A move is a rename with RENAME_NOREPLACE.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <deque>
#include <string_view>
#include <vector>

#if defined(__linux__) && defined(SYS_openat2)
#include <linux/openat2.h>
#define PEMBRIX_HAVE_OPENAT2 1
#endif
#ifdef __linux__
#include <linux/fs.h>
#endif

#include "platform/drive.h"
#include "platform/drive_internal.h"

namespace pc {
namespace {

constexpr int kMostLinks = 40;

// A descriptor closed when it goes.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept {
        reset(other.release());
        return *this;
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    bool ok() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

std::vector<std::string_view> SplitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// The beneath-walk without openat2: one component at a time, every step
// an openat that refuses to follow a link, links read and spliced into the
// rest of the path by hand.
int WalkBeneath(int root, std::string_view rootPath, std::string_view relative, int flags, mode_t mode) {
    std::vector<Descriptor> folders;
    folders.emplace_back(fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!folders.back().ok()) return -1;
    std::deque<std::string> pending;
    for (std::string_view part : SplitComponents(relative)) pending.emplace_back(part);
    int links = 0;
    while (!pending.empty()) {
        const std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == ".") continue;
        if (part == "..") {
            if (folders.size() == 1) {
                errno = EXDEV;
                return -1;
            }
            folders.pop_back();
            continue;
        }
        const int here = folders.back().get();
        struct stat info {};
        if (fstatat(here, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return -1;
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMostLinks) {
                errno = ELOOP;
                return -1;
            }
            std::string target(static_cast<size_t>(info.st_size > 0 ? info.st_size : 0) + 256, '\0');
            ssize_t length = readlinkat(here, part.c_str(), target.data(), target.size());
            if (length < 0) return -1;
            target.resize(static_cast<size_t>(length));
            if (target.empty()) {
                errno = ENOENT;
                return -1;
            }
            if (target.front() == '/') {
                // An absolute link is followed only into the drive, from its root.
                const bool inside = !rootPath.empty() && target.starts_with(rootPath) &&
                                    (target.size() == rootPath.size() || target[rootPath.size()] == '/' ||
                                     rootPath == "/");
                if (!inside) {
                    errno = EXDEV;
                    return -1;
                }
                target.erase(0, rootPath.size());
                folders.resize(1);
            }
            std::vector<std::string_view> parts = SplitComponents(target);
            for (auto it = parts.rbegin(); it != parts.rend(); ++it) pending.emplace_front(*it);
            continue;
        }
        if (!pending.empty()) {
            Descriptor next(openat(here, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!next.ok()) return -1;
            folders.push_back(std::move(next));
            continue;
        }
        return openat(here, part.c_str(), flags | O_NOFOLLOW | O_CLOEXEC, mode);
    }
    // The path ended on a folder of the walk ("", ".", "A/..").
    return openat(folders.back().get(), ".", flags | O_CLOEXEC, mode);
}

#ifdef PEMBRIX_HAVE_OPENAT2
// 0: not known yet, 1: the kernel has openat2, -1: it has not.
int openat2Known = 0;
#endif

}  // namespace

namespace drive_internal {

bool forceBeneathWalk = false;
bool forceNamedPending = false;
bool forcePiecewiseCopy = false;

int OpenBeneath(int root, std::string_view rootPath, std::string_view relative, int flags, mode_t mode) {
    const std::string path = relative.empty() ? std::string(".") : std::string(relative);
#ifdef PEMBRIX_HAVE_OPENAT2
    if (!forceBeneathWalk && openat2Known >= 0) {
        struct open_how how {};
        how.flags = static_cast<uint64_t>(flags | O_CLOEXEC);
        how.mode = (flags & O_CREAT) ? mode : 0;
        how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
        for (;;) {
            long fd = syscall(SYS_openat2, root, path.c_str(), &how, sizeof how);
            if (fd >= 0) {
                openat2Known = 1;
                return static_cast<int>(fd);
            }
            if (errno == EAGAIN) continue;  // a rename raced the lookup
            // An absolute link may still lead into the drive: the walk knows.
            if (errno == EXDEV) return WalkBeneath(root, rootPath, path, flags, mode);
            if (errno != ENOSYS && errno != EPERM) return -1;
            if (errno == EPERM && openat2Known == 1) return -1;
            break;
        }
        openat2Known = -1;
    }
#endif
    return WalkBeneath(root, rootPath, path, flags, mode);
}

}  // namespace drive_internal

namespace {

using drive_internal::OpenBeneath;

std::string Join(const DrivePath& directory, const std::string& name = {}) {
    std::string path;
    for (const std::string& part : directory) {
        if (!path.empty()) path += '/';
        path += part;
    }
    if (!name.empty()) {
        if (!path.empty()) path += '/';
        path += name;
    }
    return path;
}

DriveEntryInfo InfoOf(const struct stat& info) {
    DriveEntryInfo result;
    if (!S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return result;
    result.exists = true;
    result.directory = S_ISDIR(info.st_mode);
    result.readOnly = (info.st_mode & S_IWUSR) == 0;
    result.size = result.directory ? 0 : static_cast<uint64_t>(info.st_size);
    result.modified = info.st_mtim.tv_sec;
    result.modifiedNanoseconds = info.st_mtim.tv_nsec;
    return result;
}

// The details of an entry, a link taken to what it leads to beneath the
// root; nothing for a link that leads out or to anything but a file or a
// folder.
DriveEntryInfo StatBeneath(int root, std::string_view rootPath, int folder, const std::string& relativeFolder, const std::string& name) {
    struct stat info {};
    if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {};
    if (!S_ISLNK(info.st_mode)) return InfoOf(info);
    const std::string relative = relativeFolder.empty() ? name : relativeFolder + "/" + name;
    Descriptor target(OpenBeneath(root, rootPath, relative, O_PATH, 0));
    if (!target.ok() || fstat(target.get(), &info) != 0) return {};
    return InfoOf(info);
}

class HostDirectory : public DriveDirectory {
public:
    HostDirectory(int root, std::string_view rootPath, Descriptor folder, std::string relative,
                  const struct stat& info)
        : root_(root), rootPath_(rootPath), folder_(std::move(folder)), relative_(std::move(relative)), info_(info) {}

    std::string Key() const override {
        return std::to_string(info_.st_dev) + ":" + std::to_string(info_.st_ino);
    }
    std::optional<int64_t> Stamp() const override {
        return static_cast<int64_t>(info_.st_mtim.tv_sec) * 1000000000 + info_.st_mtim.tv_nsec;
    }
    std::vector<std::string> Names() override {
        std::vector<std::string> names;
        int copy = openat(folder_.get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (copy < 0) return names;
        DIR* stream = fdopendir(copy);
        if (stream == nullptr) {
            close(copy);
            return names;
        }
        while (const struct dirent* entry = readdir(stream)) {
            std::string_view name = entry->d_name;
            if (name == "." || name == "..") continue;
            unsigned char type = entry->d_type;
            if (type == DT_LNK || type == DT_UNKNOWN) {
                DriveEntryInfo info = StatBeneath(root_, rootPath_, folder_.get(), relative_, std::string(name));
                if (!info.exists) continue;
                type = info.directory ? DT_DIR : DT_REG;
            }
            if (type == DT_REG || type == DT_DIR) names.emplace_back(name);
        }
        closedir(stream);
        return names;
    }
    DriveEntryInfo Stat(const std::string& name) const override {
        return StatBeneath(root_, rootPath_, folder_.get(), relative_, name);
    }

private:
    int root_;
    std::string rootPath_;
    Descriptor folder_;
    std::string relative_;
    struct stat info_;
};

// The same file, not written, resized, replaced or changed in its
// attributes since: the change time moves with every write, even one whose
// modification time is put back (rsync --inplace -t).
bool SameState(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
           a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
           a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// The errors of a write to a full disk or over a size limit.
class HostFile : public DriveFile {
public:
    explicit HostFile(Descriptor descriptor) : descriptor_(std::move(descriptor)) {
        if (fstat(descriptor_.get(), &atOpen_) != 0) atOpen_ = {};
    }
    int64_t ReadAt(void* buffer, size_t count, uint64_t offset) override {
        ssize_t got;
        do got = pread(descriptor_.get(), buffer, count, static_cast<off_t>(offset));
        while (got < 0 && errno == EINTR);
        return got;
    }
    int64_t WriteAt(const void* buffer, size_t count, uint64_t offset) override {
        ssize_t put;
        do put = pwrite(descriptor_.get(), buffer, count, static_cast<off_t>(offset));
        while (put < 0 && errno == EINTR);
        // A full disk stores nothing more; it is no error of the write.
        if (put < 0 && StorageFull(errno)) return 0;
        return put;
    }
    uint64_t Size() override {
        struct stat info {};
        return fstat(descriptor_.get(), &info) == 0 ? static_cast<uint64_t>(info.st_size) : 0;
    }
    bool Resize(uint64_t size) override { return ftruncate(descriptor_.get(), static_cast<off_t>(size)) == 0; }
    void Close(bool written, int64_t stamp, bool makeReadOnly) override {
        if (written) {
            const struct timespec when = {static_cast<time_t>(stamp), 0};
            const struct timespec times[2] = {when, when};
            futimens(descriptor_.get(), times);
        }
        if (makeReadOnly) {
            struct stat info {};
            if (fstat(descriptor_.get(), &info) == 0)
                fchmod(descriptor_.get(), info.st_mode & 07777 & ~(S_IWUSR | S_IWGRP | S_IWOTH));
        }
        descriptor_.reset();
    }
    uint32_t Permissions() override {
        struct stat info {};
        return fstat(descriptor_.get(), &info) == 0 ? info.st_mode & 0777 : 0600;
    }
    int Modified(DriveStamp& stamp) override {
        struct stat info {};
        if (fstat(descriptor_.get(), &info) != 0) return errno;
        stamp = {info.st_mtim.tv_sec, info.st_mtim.tv_nsec};
        return 0;
    }
    int HostDescriptor() const override { return descriptor_.get(); }
    // The file as it was when it was opened.
    const struct stat& AtOpen() const { return atOpen_; }

private:
    Descriptor descriptor_;
    struct stat atOpen_ {};
};

// A descriptor kept only when it is a regular file, and then made blocking
// again for its reads and writes.
Descriptor RegularOnly(Descriptor descriptor) {
    struct stat info {};
    if (!descriptor.ok() || fstat(descriptor.get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
    int flags = fcntl(descriptor.get(), F_GETFL);
    if (flags >= 0) fcntl(descriptor.get(), F_SETFL, flags & ~O_NONBLOCK);
    return descriptor;
}


// ---- Copies.

// The hidden names of pending files, for RemoveUnfinishedFiles: written
// with every signal held, read by a signal handler.
struct HiddenName {
    volatile sig_atomic_t used = 0;
    int folder = -1;
    char name[64] = {};
};
std::array<HiddenName, 4> hiddenNames;
unsigned hiddenCount = 0;

// Every signal held while a file and the record of its hidden name come or
// go together, so that a handler never removes an entry of another's.
class SignalsHeld {
public:
    SignalsHeld() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, &before_);
    }
    ~SignalsHeld() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

constexpr size_t kBufferBytes = size_t{1} << 20;

#ifdef __linux__
constexpr uint64_t kKernelPiece = uint64_t{16} << 20;

// The answers of a call or a flag the kernel or the file system lacks.
bool NoSuchCall(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == ENOTSUP; }
#endif

// The from entry under the name to, never replacing an entry there.
int RenameNoReplace(int fromFolder, const char* from, int toFolder, const char* to) {
#ifdef __linux__
    if (renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
    const int refused = errno;
    if (!NoSuchCall(refused)) return refused;
    // A file system without RENAME_NOREPLACE: a link never replaces either.
    if (linkat(fromFolder, from, toFolder, to, 0) != 0) {
        const int linked = errno;
        // No links here either: the first answer, which may be the name's.
        return linked == EPERM || NoSuchCall(linked) ? refused : linked;
    }
    if (unlinkat(fromFolder, from, 0) != 0) {
        const int error = errno;
        unlinkat(toFolder, to, 0);
        return error;
    }
    return 0;
#else
    // No other process shares this file system (the web page's): a look
    // before the rename is as sure as the kernel's own check.
    struct stat taken {};
    if (fstatat(toFolder, to, &taken, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
    return renameat(fromFolder, from, toFolder, to) == 0 ? 0 : errno;
#endif
}

// All of count bytes at the offset, or the error.
int WriteAll(int file, const uint8_t* bytes, size_t count, uint64_t offset) {
    while (count > 0) {
        const ssize_t put = pwrite(file, bytes, count, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) return errno;
        if (put == 0) return ENOSPC;
        bytes += put;
        count -= static_cast<size_t>(put);
        offset += static_cast<uint64_t>(put);
    }
    return 0;
}

// A copy's target: an unnamed file in the target folder, or one under a
// hidden name of its own where the file system has no unnamed files.
class HostPendingFile : public DrivePendingFile {
public:
    static std::unique_ptr<HostPendingFile> Create(Descriptor folder, uint32_t permissions, int& error) {
        const mode_t mode = static_cast<mode_t>(permissions & 0777);
#ifdef O_TMPFILE
        if (!drive_internal::forceNamedPending) {
            Descriptor unnamed(openat(folder.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode));
            if (unnamed.ok())
                return std::unique_ptr<HostPendingFile>(new HostPendingFile(std::move(folder), std::move(unnamed), -1));
            error = errno;
            if (error != EOPNOTSUPP && error != EISDIR && error != EINVAL) return nullptr;
        }
#endif
        int slot = 0;
        while (slot < static_cast<int>(hiddenNames.size()) && hiddenNames[slot].used) ++slot;
        if (slot == static_cast<int>(hiddenNames.size())) {
            error = EMFILE;
            return nullptr;
        }
        HiddenName& hidden = hiddenNames[slot];
        for (int attempt = 0; attempt < 100; ++attempt) {
            SignalsHeld held;
            std::snprintf(hidden.name, sizeof hidden.name, ".pembrix-copy-%ld-%u", static_cast<long>(getpid()),
                          ++hiddenCount);
            Descriptor file(openat(folder.get(), hidden.name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
            if (file.ok()) {
                hidden.folder = folder.get();
                hidden.used = 1;
                return std::unique_ptr<HostPendingFile>(new HostPendingFile(std::move(folder), std::move(file), slot));
            }
            error = errno;
            if (error != EEXIST) return nullptr;
        }
        return nullptr;
    }

    ~HostPendingFile() override {
        if (slot_ < 0) return;  // unnamed, or placed: nothing to remove
        SignalsHeld held;
        unlinkat(folder_.get(), hiddenNames[slot_].name, 0);
        hiddenNames[slot_].used = 0;
    }

    int CopyFrom(DriveFile& source, uint64_t count, const std::function<void()>& between) override {
        const int from = source.HostDescriptor();
        if (from < 0) return CopyThrough(source, count, between);
        if (fstat(from, &sourceAtOpen_) != 0) return errno;
#ifdef FICLONE
        // Shared extents where the file system has them: no byte is copied.
        if (!drive_internal::forcePiecewiseCopy && ioctl(file_.get(), FICLONE, from) == 0) return Whole(from, count);
#endif
        uint64_t at = 0;
        while (at < count) {
            uint64_t data = at;
            uint64_t end = count;
#ifdef SEEK_DATA
            // Its data extents only: a hole of the source stays a hole.
            const off_t found = lseek(from, static_cast<off_t>(at), SEEK_DATA);
            if (found < 0 && errno == ENXIO) break;  // nothing but a hole to the end
            if (found >= 0) {
                data = static_cast<uint64_t>(found);
                const off_t hole = lseek(from, found, SEEK_HOLE);
                if (hole >= 0) end = std::min(count, static_cast<uint64_t>(hole));
            }
#endif
            if (data >= count) break;
            if (int error = CopyRange(from, data, end, between)) return error;
            at = end;
        }
        return Whole(from, count);
    }

    void Stamp(const DriveStamp& stamp) override {
        const struct timespec when = {static_cast<time_t>(stamp.seconds), static_cast<long>(stamp.nanoseconds)};
        const struct timespec times[2] = {when, when};
        futimens(file_.get(), times);
    }

    int Place(const std::string& name, bool durable) override {
        if (durable && fsync(file_.get()) != 0) return errno;
        const int error = slot_ < 0 ? LinkUnnamed(name) : RenameHidden(name);
        if (error == 0 && durable && fsync(folder_.get()) != 0) return kDriveNamedNotDurable;
        return error;
    }

private:
    HostPendingFile(Descriptor folder, Descriptor file, int slot)
        : folder_(std::move(folder)), file_(std::move(file)), slot_(slot) {}

    // [offset, end) of from at the same place of the file: by the kernel
    // where it copies between the two, else read and written.
    int CopyRange(int from, uint64_t offset, uint64_t end, const std::function<void()>& between) {
        while (offset < end) {
            between();
#ifdef __linux__
            if (kernelCopies_) {
                loff_t in = static_cast<loff_t>(offset);
                loff_t out = in;
                const ssize_t done =
                    copy_file_range(from, &in, file_.get(), &out, std::min(kKernelPiece, end - offset), 0);
                if (done > 0) {
                    offset += static_cast<uint64_t>(done);
                    continue;
                }
                // 0 before the end: the source may have shrunk, or the
                // kernel copies nothing between these two; the reads tell.
                if (done == 0) {
                    kernelCopies_ = false;
                    continue;
                }
                if (errno == EINTR) continue;
                if (errno != EXDEV && errno != EBADF && !NoSuchCall(errno)) return errno;
                kernelCopies_ = false;
            }
#endif
            if (buffer_.empty()) buffer_.resize(kBufferBytes);
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), end - offset));
            const ssize_t got = pread(from, buffer_.data(), wanted, static_cast<off_t>(offset));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) return errno;
            if (got == 0) return kDriveSourceChanged;
            if (int error = WriteAll(file_.get(), buffer_.data(), static_cast<size_t>(got), offset)) return error;
            offset += static_cast<uint64_t>(got);
        }
        return 0;
    }

    // From storage that is no host file, through its reads.
    int CopyThrough(DriveFile& source, uint64_t count, const std::function<void()>& between) {
        buffer_.resize(kBufferBytes);
        for (uint64_t at = 0; at < count;) {
            between();
            const size_t wanted = static_cast<size_t>(std::min<uint64_t>(buffer_.size(), count - at));
            const int64_t got = source.ReadAt(buffer_.data(), wanted, at);
            if (got < 0) return EIO;
            if (got == 0) return kDriveSourceChanged;
            if (int error = WriteAll(file_.get(), buffer_.data(), static_cast<size_t>(got), at)) return error;
            at += static_cast<uint64_t>(got);
        }
        return Whole(-1, count);
    }

    // The copy at the source's size at the open (a hole at its end made),
    // the source still as it was then: as long, and not written since.
    int Whole(int from, uint64_t count) {
        if (ftruncate(file_.get(), static_cast<off_t>(count)) != 0) return errno;
        struct stat made {};
        if (fstat(file_.get(), &made) != 0) return errno;
        if (static_cast<uint64_t>(made.st_size) != count) return EIO;
        struct stat now {};
        if (from < 0) return 0;
        if (fstat(from, &now) != 0) return errno;
        return static_cast<uint64_t>(now.st_size) == count && SameState(now, sourceAtOpen_) ? 0 : kDriveSourceChanged;
    }

    int LinkUnnamed(const std::string& name) {
        if (linkat(file_.get(), "", folder_.get(), name.c_str(), AT_EMPTY_PATH) == 0) return 0;
        if (errno != ENOENT && errno != EPERM) return errno;
        // Without the right to link by descriptor: by its /proc name.
        const std::string self = "/proc/self/fd/" + std::to_string(file_.get());
        return linkat(AT_FDCWD, self.c_str(), folder_.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }

    int RenameHidden(const std::string& name) {
        SignalsHeld held;
        const int error = RenameNoReplace(folder_.get(), hiddenNames[slot_].name, folder_.get(), name.c_str());
        if (error == 0) {
            hiddenNames[slot_].used = 0;
            slot_ = -1;
        }
        return error;
    }

    Descriptor folder_;
    Descriptor file_;
    int slot_;
#ifdef __linux__
    bool kernelCopies_ = true;
#endif
    // The source as it was when the copy began.
    struct stat sourceAtOpen_ {};
    std::vector<uint8_t> buffer_;
};

class HostFolder : public DriveBackend {
public:
    HostFolder(std::string root, bool readOnly) : root_(std::move(root)), readOnly_(readOnly) {
        rootDescriptor_.reset(open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    }

    bool ReadOnly() const override { return readOnly_; }
    std::string HostRoot() const override { return root_; }

    std::unique_ptr<DriveDirectory> OpenDirectory(const DrivePath& directory) override {
        if (!rootDescriptor_.ok()) return nullptr;
        const std::string relative = Join(directory);
        Descriptor folder(OpenBeneath(rootDescriptor_.get(), root_, relative, O_RDONLY | O_DIRECTORY | O_NONBLOCK, 0));
        struct stat info {};
        if (!folder.ok() || fstat(folder.get(), &info) != 0 || !S_ISDIR(info.st_mode)) return nullptr;
        return std::make_unique<HostDirectory>(rootDescriptor_.get(), root_, std::move(folder), relative, info);
    }

    std::unique_ptr<DriveFile> Open(const DrivePath& directory, const std::string& name, bool write,
                                    uint16_t& error) override {
        error = drive_error::None;
        Descriptor file;
        if (!write) {
            // Only what is a regular file before the open is opened at all,
            // so no device sees an open of ours.
            const std::string relative = Join(directory, name);
            Descriptor probe(OpenBeneath(rootDescriptor_.get(), root_, relative, O_PATH, 0));
            struct stat info {};
            if (probe.ok() && fstat(probe.get(), &info) == 0 && S_ISREG(info.st_mode))
                file = RegularOnly(Descriptor(
                    OpenBeneath(rootDescriptor_.get(), root_, relative, O_RDONLY | O_NONBLOCK | O_NOCTTY, 0)));
        } else {
            Descriptor folder = Folder(directory);
            if (folder.ok())
                file = RegularOnly(Descriptor(openat(folder.get(), name.c_str(),
                                                     O_RDWR | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC)));
        }
        if (!file.ok()) {
            error = drive_error::AccessDenied;
            return nullptr;
        }
        return std::make_unique<HostFile>(std::move(file));
    }

    std::unique_ptr<DriveFile> CreateNew(const DrivePath& directory, const std::string& name,
                                         uint16_t& error) override {
        Descriptor folder = Folder(directory);
        if (!folder.ok()) {
            error = drive_error::AccessDenied;
            return nullptr;
        }
        Descriptor file(openat(folder.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!file.ok()) {
            error = errno == EEXIST ? drive_error::Exists : drive_error::AccessDenied;
            return nullptr;
        }
        error = drive_error::None;
        return std::make_unique<HostFile>(std::move(file));
    }

    int Remove(const DrivePath& directory, const std::string& name, const DriveFile* opened) override {
        Descriptor folder = Folder(directory);
        if (!folder.ok()) return errno;
        struct stat entry {};
        if (fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (S_ISDIR(entry.st_mode)) return EISDIR;
        if (opened != nullptr && opened->HostDescriptor() >= 0) {
            // A link's file is the one it leads to; it must be as it was
            // when it was opened.
            struct stat leads {};
            if (S_ISLNK(entry.st_mode) && fstatat(folder.get(), name.c_str(), &leads, 0) == 0) entry = leads;
            const auto* file = dynamic_cast<const HostFile*>(opened);
            if (file == nullptr || !SameState(file->AtOpen(), entry)) return kDriveSourceChanged;
        }
        return unlinkat(folder.get(), name.c_str(), 0) == 0 ? 0 : errno;
    }

    std::unique_ptr<DrivePendingFile> CreatePending(const DrivePath& directory, uint32_t permissions,
                                                    int& error) override {
        Descriptor folder = Folder(directory);
        if (!folder.ok()) {
            error = errno;
            return nullptr;
        }
        return HostPendingFile::Create(std::move(folder), permissions, error);
    }

    int Rename(const DrivePath& directory, const std::string& name, DriveBackend& target,
               const DrivePath& targetDirectory, const std::string& targetName) override {
        Descriptor from = Folder(directory);
        if (!from.ok()) return errno;
        Descriptor to(target.OpenHostDirectory(targetDirectory));
        if (!to.ok()) return EXDEV;
        // A link is not renamed: its file's bytes are copied and the link
        // removed, as a copy and a delete of it do.
        struct stat entry {};
        if (fstatat(from.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0) return errno;
        if (!S_ISREG(entry.st_mode)) return EXDEV;
        return RenameNoReplace(from.get(), name.c_str(), to.get(), targetName.c_str());
    }

    int OpenHostDirectory(const DrivePath& directory) override { return Folder(directory).release(); }

    uint16_t SetReadOnly(const DrivePath& directory, const std::string& name, bool readOnly) override {
        Descriptor folder = Folder(directory);
        if (!folder.ok()) return drive_error::AccessDenied;
        Descriptor file(openat(folder.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat status {};
        if (!file.ok() || fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return drive_error::AccessDenied;
        mode_t mode = status.st_mode & 07777;
        mode = readOnly ? (mode & ~(S_IWUSR | S_IWGRP | S_IWOTH)) : (mode | S_IWUSR);
        return fchmod(file.get(), mode) == 0 ? drive_error::None : drive_error::AccessDenied;
    }

private:
    // The folder of an entry to be changed, beneath the root; nothing, with
    // errno, on a read-only drive or where there is no such folder.
    Descriptor Folder(const DrivePath& directory) {
        if (readOnly_ || !rootDescriptor_.ok()) {
            errno = readOnly_ ? EROFS : ENOENT;
            return {};
        }
        return Descriptor(OpenBeneath(rootDescriptor_.get(), root_, Join(directory), O_RDONLY | O_DIRECTORY | O_NONBLOCK, 0));
    }

    std::string root_;
    bool readOnly_;
    Descriptor rootDescriptor_;
};

}  // namespace

std::shared_ptr<DriveBackend> HostFolderDrive(const std::string& root, bool readOnly) {
    return std::make_shared<HostFolder>(root, readOnly);
}

void RemoveUnfinishedFiles() {
    for (const HiddenName& hidden : hiddenNames)
        if (hidden.used) unlinkat(hidden.folder, hidden.name, 0);
}

}  // namespace pc
