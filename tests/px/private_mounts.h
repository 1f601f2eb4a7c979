// File systems of a test's own: tmpfs mounts in a private mount namespace,
// seen by the test process and the programs it starts, and by nobody else
// (a second file system, a full one, a read-only one). Needs the right to
// mount (root, or a namespace that grants it); without it the tests that
// need one skip.
#pragma once

#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace pxtest {

// Whether this process has a mount namespace of its own, entered at the
// first call. False where it may not make one, or shares its file system
// state with threads of its own.
inline bool PrivateMountsPossible() {
    static const bool entered = [] {
        if (unshare(CLONE_NEWNS) != 0) return false;
        // Nothing mounted here reaches the other namespaces.
        return mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return entered;
}

// A tmpfs of the given size at the folder (made if needed), unmounted when
// the object goes.
class TmpfsMount {
public:
    TmpfsMount(const std::filesystem::path& folder, const std::string& size) : folder_(folder) {
        if (!PrivateMountsPossible()) return;
        std::filesystem::create_directories(folder_);
        mounted_ = mount("tmpfs", folder_.c_str(), "tmpfs", 0, ("size=" + size + ",mode=755").c_str()) == 0;
    }
    ~TmpfsMount() {
        if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool Mounted() const { return mounted_; }
    const std::filesystem::path& Path() const { return folder_; }

    bool MakeReadOnly() {
        return mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    // The bytes still free on it.
    uint64_t FreeBytes() const {
        struct statvfs info {};
        if (statvfs(folder_.c_str(), &info) != 0) return 0;
        return static_cast<uint64_t>(info.f_bavail) * info.f_frsize;
    }
    // Fills it with the file FILL until exactly `left` bytes are free.
    bool FillLeaving(uint64_t left) {
        const std::filesystem::path fill = folder_ / "FILL";
        {
            std::ofstream out(fill, std::ios::binary);
            const std::string block(4096, 'f');
            while (out.write(block.data(), block.size())) {
            }
        }
        // tmpfs counts whole pages: so many of them fewer that `left` is free.
        std::error_code error;
        const uint64_t pages = (std::filesystem::file_size(fill, error) + 4095) / 4096 * 4096;
        if (error || pages < left) return false;
        std::filesystem::resize_file(fill, pages - left, error);
        return !error && FreeBytes() == left;
    }

private:
    std::filesystem::path folder_;
    bool mounted_ = false;
};

}  // namespace pxtest
