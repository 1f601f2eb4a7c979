#include "host/packs/pack_drive.h"

#include <cstring>
#include <list>
#include <map>

namespace host {

namespace {

std::vector<std::string> Components(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

std::string Joined(const pc::DrivePath& directory) {
    std::string path;
    for (const std::string& part : directory) {
        if (!path.empty()) path += '/';
        path += part;
    }
    return path;
}

}  // namespace

struct PackDrive::Folder {
    struct Entry {
        bool directory = false;
        size_t member = 0;
        uint64_t size = 0;
        int64_t modified = 0;
    };
    std::map<std::string, Entry> entries;
};

struct PackDrive::State {
    std::mutex lock;
    std::unique_ptr<Pack> pack;
    std::map<std::string, Folder> folders;  // by path, "" the root
    std::vector<LeftOutMember> leftOutLater;
    // Changes whenever a member drops out, so that listings are read again.
    int64_t generation = 1;

    // Unpacked members: open ones are kept, closed ones while they fit.
    struct Unpacked {
        std::shared_ptr<std::vector<uint8_t>> bytes;
        int openCount = 0;
    };
    std::map<size_t, Unpacked> unpacked;
    std::list<size_t> closedOrder;  // least recently closed first
    uint64_t closedBytes = 0;

    void Release(size_t member) {
        std::lock_guard guard(lock);
        auto found = unpacked.find(member);
        if (found == unpacked.end() || --found->second.openCount > 0) return;
        closedOrder.push_back(member);
        closedBytes += found->second.bytes->size();
        while (closedBytes > kKeptPackBytes && !closedOrder.empty()) {
            const size_t oldest = closedOrder.front();
            closedOrder.pop_front();
            auto dropped = unpacked.find(oldest);
            closedBytes -= dropped->second.bytes->size();
            unpacked.erase(dropped);
        }
    }
};

namespace {

class PackListing : public pc::DriveDirectory {
public:
    PackListing(std::shared_ptr<PackDrive::State> state, std::string path)
        : state_(std::move(state)), path_(std::move(path)) {}
    std::string Key() const override {
        return "pack:" + std::to_string(reinterpret_cast<uintptr_t>(state_.get())) + ":" + path_;
    }
    std::optional<int64_t> Stamp() const override {
        std::lock_guard guard(state_->lock);
        return state_->generation;
    }
    std::vector<std::string> Names() override {
        std::lock_guard guard(state_->lock);
        std::vector<std::string> names;
        auto folder = state_->folders.find(path_);
        if (folder == state_->folders.end()) return names;
        for (const auto& [name, entry] : folder->second.entries) names.push_back(name);
        return names;
    }
    pc::DriveEntryInfo Stat(const std::string& name) const override {
        std::lock_guard guard(state_->lock);
        pc::DriveEntryInfo info;
        auto folder = state_->folders.find(path_);
        if (folder == state_->folders.end()) return info;
        auto entry = folder->second.entries.find(name);
        if (entry == folder->second.entries.end()) return info;
        info.exists = true;
        info.directory = entry->second.directory;
        info.readOnly = false;
        info.size = entry->second.size;
        info.modified = entry->second.modified;
        return info;
    }

private:
    std::shared_ptr<PackDrive::State> state_;
    std::string path_;
};

class PackFile : public pc::DriveFile {
public:
    PackFile(std::shared_ptr<PackDrive::State> state, size_t member, std::shared_ptr<std::vector<uint8_t>> bytes)
        : state_(std::move(state)), member_(member), bytes_(std::move(bytes)) {}
    ~PackFile() override { Close(false, 0, false); }
    int64_t ReadAt(void* buffer, size_t count, uint64_t offset) override {
        if (offset >= bytes_->size()) return 0;
        const size_t got = static_cast<size_t>(std::min<uint64_t>(count, bytes_->size() - offset));
        std::memcpy(buffer, bytes_->data() + offset, got);
        return static_cast<int64_t>(got);
    }
    uint64_t Size() override { return bytes_->size(); }
    void Close(bool, int64_t, bool) override {
        if (closed_) return;
        closed_ = true;
        state_->Release(member_);
    }

private:
    std::shared_ptr<PackDrive::State> state_;
    size_t member_;
    std::shared_ptr<std::vector<uint8_t>> bytes_;
    bool closed_ = false;
};

}  // namespace

std::shared_ptr<PackDrive> OpenPackDrive(const std::string& path, std::string& error, const PackLimits& limits) {
    auto state = std::make_shared<PackDrive::State>();
    state->pack = Pack::Open(path, error, limits);
    if (!state->pack) return nullptr;
    state->folders[""];
    const std::vector<PackMember>& members = state->pack->Members();
    for (size_t i = 0; i < members.size(); ++i) {
        const PackMember& member = members[i];
        const std::vector<std::string> parts = Components(member.path);
        if (parts.empty()) continue;
        // The folders on the way, made as they are named.
        std::string folderPath;
        bool blocked = false;
        for (size_t k = 0; k + 1 < parts.size() || (member.directory && k < parts.size()); ++k) {
            PackDrive::Folder& folder = state->folders[folderPath];
            auto [entry, made] = folder.entries.try_emplace(parts[k]);
            if (made) {
                entry->second.directory = true;
                entry->second.modified = member.modified;
            } else if (!entry->second.directory) {
                blocked = true;
                break;
            }
            if (member.directory && k + 1 == parts.size()) entry->second.modified = member.modified;
            folderPath = folderPath.empty() ? parts[k] : folderPath + "/" + parts[k];
            state->folders[folderPath];
        }
        if (!blocked && member.directory) continue;
        PackDrive::Folder& folder = state->folders[folderPath];
        if (blocked || folder.entries.contains(parts.back())) {
            state->leftOutLater.push_back({member.path, "a folder of the archive has its name"});
            continue;
        }
        PackDrive::Folder::Entry& entry = folder.entries[parts.back()];
        entry.member = i;
        entry.size = member.size;
        entry.modified = member.modified;
    }
    return std::shared_ptr<PackDrive>(new PackDrive(std::move(state)));
}

PackDrive::PackDrive(std::shared_ptr<State> state) : state_(std::move(state)) {}
PackDrive::~PackDrive() = default;

std::vector<LeftOutMember> PackDrive::LeftOut() const {
    std::lock_guard guard(state_->lock);
    std::vector<LeftOutMember> all = state_->pack->LeftOut();
    all.insert(all.end(), state_->leftOutLater.begin(), state_->leftOutLater.end());
    return all;
}

std::unique_ptr<pc::DriveDirectory> PackDrive::OpenDirectory(const pc::DrivePath& directory) {
    std::string path = Joined(directory);
    std::lock_guard guard(state_->lock);
    if (!state_->folders.contains(path)) return nullptr;
    return std::make_unique<PackListing>(state_, std::move(path));
}

std::unique_ptr<pc::DriveFile> PackDrive::Open(const pc::DrivePath& directory, const std::string& name, bool write,
                                               uint16_t& error) {
    error = pc::drive_error::AccessDenied;
    if (write) return nullptr;
    std::lock_guard guard(state_->lock);
    auto folder = state_->folders.find(Joined(directory));
    if (folder == state_->folders.end()) return nullptr;
    auto entry = folder->second.entries.find(name);
    if (entry == folder->second.entries.end() || entry->second.directory) return nullptr;
    const size_t member = entry->second.member;
    auto unpacked = state_->unpacked.find(member);
    if (unpacked == state_->unpacked.end()) {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        std::string reason;
        if (!state_->pack->Read(member, *bytes, reason)) {
            // It stays out from now on; the pack keeps its reason.
            folder->second.entries.erase(entry);
            ++state_->generation;
            error = pc::drive_error::NotFound;
            return nullptr;
        }
        entry->second.size = bytes->size();
        unpacked = state_->unpacked.emplace(member, State::Unpacked{std::move(bytes), 0}).first;
    } else if (unpacked->second.openCount == 0) {
        state_->closedOrder.remove(member);
        state_->closedBytes -= unpacked->second.bytes->size();
    }
    ++unpacked->second.openCount;
    error = pc::drive_error::None;
    return std::make_unique<PackFile>(state_, member, unpacked->second.bytes);
}

}  // namespace host
