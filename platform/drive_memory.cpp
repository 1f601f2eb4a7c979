// The run's private scratch space as a DOS drive: one folder of files held
// in memory. Nothing of it reaches a disk, so no way the process ends can
// leave a file behind.
#include <cstring>
#include <map>
#include <mutex>

#include "platform/drive.h"

namespace pc {
namespace {

// The vector doubles as the file's identity: each new entry makes its own, so an open file can
// tell its entry from a later one of the same name by comparing pointers.
struct MemoryEntry {
    std::shared_ptr<std::vector<uint8_t>> bytes = std::make_shared<std::vector<uint8_t>>();
    bool readOnly = false;
    // Stays 0 until a written file is closed, as only MemoryFile::Close sets it.
    int64_t modified = 0;
};

struct MemoryFolder {
    // Guards the map and the flags and times in it. It is not recursive, so no method holding it
    // may call another that takes it.
    std::mutex lock;
    std::map<std::string, MemoryEntry> entries;
};

class MemoryListing : public DriveDirectory {
public:
    explicit MemoryListing(std::shared_ptr<MemoryFolder> folder) : folder_(std::move(folder)) {}
    std::string Key() const override { return "memory"; }
    // The folder keeps no record of its own changes, so there is no stamp to give.
    std::optional<int64_t> Stamp() const override { return std::nullopt; }
    // Copies the names out in the map's sorted order, so the caller can walk them with the lock
    // released. A name may be gone by the time Stat asks for it, which then returns a default
    // info.
    std::vector<std::string> Names() override {
        std::lock_guard guard(folder_->lock);
        std::vector<std::string> names;
        for (const auto& [name, entry] : folder_->entries) names.push_back(name);
        return names;
    }
    DriveEntryInfo Stat(const std::string& name) const override {
        std::lock_guard guard(folder_->lock);
        auto found = folder_->entries.find(name);
        if (found == folder_->entries.end()) return {};
        DriveEntryInfo info;
        info.exists = true;
        info.readOnly = found->second.readOnly;
        info.size = found->second.bytes->size();
        info.modified = found->second.modified;
        return info;
    }

private:
    std::shared_ptr<MemoryFolder> folder_;
};

// An open file keeps its bytes even when its entry is removed meanwhile,
// as an open host file does.
class MemoryFile : public DriveFile {
public:
    MemoryFile(std::shared_ptr<MemoryFolder> folder, std::string name, std::shared_ptr<std::vector<uint8_t>> bytes)
        : folder_(std::move(folder)), name_(std::move(name)), bytes_(std::move(bytes)) {}
    int64_t ReadAt(void* buffer, size_t count, uint64_t offset) override {
        // Must come before the subtraction below, which would wrap for an offset past the end.
        // With 10 bytes, 5 asked for at offset 8 give 2, and at offset 10 give 0.
        if (offset >= bytes_->size()) return 0;
        const size_t got = std::min<uint64_t>(count, bytes_->size() - offset);
        std::memcpy(buffer, bytes_->data() + offset, got);
        return static_cast<int64_t>(got);
    }
    int64_t WriteAt(const void* buffer, size_t count, uint64_t offset) override {
        // An empty write past the end must not grow the file.
        if (count == 0) return 0;
        try {
            // A write past the end fills the gap with zeros: 3 bytes at offset 10 of a 4-byte file
            // make it 13 long, with bytes 4 to 9 zero. If memory runs out, the old content and
            // size remain.
            if (bytes_->size() < offset + count) bytes_->resize(offset + count);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        std::memcpy(bytes_->data() + offset, buffer, count);
        return static_cast<int64_t>(count);
    }
    uint64_t Size() override { return bytes_->size(); }
    uint32_t Permissions() override {
        std::lock_guard guard(folder_->lock);
        auto found = folder_->entries.find(name_);
        // A name no longer in the folder counts as writable.
        return found != folder_->entries.end() && found->second.readOnly ? 0444 : 0644;
    }
    int Modified(DriveStamp& stamp) override {
        std::lock_guard guard(folder_->lock);
        auto found = folder_->entries.find(name_);
        // The name may be gone or belong to a newer file; neither has this file's time.
        if (found == folder_->entries.end() || found->second.bytes != bytes_) return ENOENT;
        stamp = {found->second.modified, 0};
        return 0;
    }
    bool Resize(uint64_t size) override {
        try {
            // Growing appends zeros, shrinking drops the tail.
            bytes_->resize(size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return true;
    }
    // Writes have already reached the shared bytes, so only the time and flag are left to record.
    // If the name was removed and created again while this file was open, the pointers differ and
    // the new file keeps its own. A false makeReadOnly leaves the flag as it is.
    void Close(bool written, int64_t stamp, bool makeReadOnly) override {
        std::lock_guard guard(folder_->lock);
        auto found = folder_->entries.find(name_);
        if (found == folder_->entries.end() || found->second.bytes != bytes_) return;
        if (written) found->second.modified = stamp;
        if (makeReadOnly) found->second.readOnly = true;
    }

private:
    std::shared_ptr<MemoryFolder> folder_;
    std::string name_;
    std::shared_ptr<std::vector<uint8_t>> bytes_;
};

class MemoryDriveBackend : public DriveBackend {
public:
    bool ReadOnly() const override { return false; }

    std::unique_ptr<DriveDirectory> OpenDirectory(const DrivePath& directory) override {
        // There are no subfolders: only the empty path, the root, can be listed.
        if (!directory.empty()) return nullptr;
        return std::make_unique<MemoryListing>(folder_);
    }

    std::unique_ptr<DriveFile> Open(const DrivePath& directory, const std::string& name, bool write,
                                    uint16_t& error) override {
        std::lock_guard guard(folder_->lock);
        // A path into a subfolder takes the same way out as a missing name.
        auto found = directory.empty() ? folder_->entries.find(name) : folder_->entries.end();
        if (found == folder_->entries.end()) {
            error = drive_error::NotFound;
            return nullptr;
        }
        // The flag is checked only here, so setting it later does not stop a file already open for
        // writing.
        if (write && found->second.readOnly) {
            error = drive_error::AccessDenied;
            return nullptr;
        }
        error = drive_error::None;
        return std::make_unique<MemoryFile>(folder_, name, found->second.bytes);
    }

    std::unique_ptr<DriveFile> CreateNew(const DrivePath& directory, const std::string& name,
                                         uint16_t& error) override {
        std::lock_guard guard(folder_->lock);
        if (!directory.empty()) {
            error = drive_error::AccessDenied;
            return nullptr;
        }
        // Leaves an existing entry untouched; a new one starts empty and is visible to listings at
        // once, before the file is closed.
        auto [entry, made] = folder_->entries.try_emplace(name);
        if (!made) {
            error = drive_error::Exists;
            return nullptr;
        }
        error = drive_error::None;
        return std::make_unique<MemoryFile>(folder_, name, entry->second.bytes);
    }

    int Remove(const DrivePath& directory, const std::string& name, const DriveFile* /*opened*/) override {
        std::lock_guard guard(folder_->lock);
        // The folder test comes first, so that a subfolder path cannot erase a root file of the
        // same name. Erasing drops only the entry's hold on the bytes, which last until the last
        // open file lets go.
        if (!directory.empty() || folder_->entries.erase(name) == 0) return ENOENT;
        return 0;
    }

    uint16_t SetReadOnly(const DrivePath& directory, const std::string& name, bool readOnly) override {
        std::lock_guard guard(folder_->lock);
        auto found = directory.empty() ? folder_->entries.find(name) : folder_->entries.end();
        if (found == folder_->entries.end()) return drive_error::AccessDenied;
        found->second.readOnly = readOnly;
        return drive_error::None;
    }

private:
    // Shared with the listings and files handed out, so they stay usable after the backend is
    // gone.
    std::shared_ptr<MemoryFolder> folder_ = std::make_shared<MemoryFolder>();
};

}  // namespace

// Each call makes a separate, empty drive.
std::shared_ptr<DriveBackend> MemoryDrive() { return std::make_shared<MemoryDriveBackend>(); }

}  // namespace pc
