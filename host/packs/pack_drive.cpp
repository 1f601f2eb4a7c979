/*
 * Presents an opened pack as a drive whose folders are sorted lists of names and whose files are
 * whole members unpacked into memory. OpenPackDrive builds the folder lists from the pack's
 * members; OpenDirectory and Open then look paths up in them. The drive, its listings and its
 * files share one State, so a file or listing stays usable after the drive object is gone. Closing
 * a file hands its bytes to a bounded store of closed members, from which a later open can take
 * them without unpacking again.
 */
#include "host/packs/pack_drive.h"

#include <algorithm>
#include <cstring>
#include <list>
#include <map>

namespace host {

namespace {

// Makes the key used in State::folders: no parts give "" for the root, and the parts ART and NEW
// give ART/NEW.
std::string Joined(const pc::DrivePath& directory) {
    std::string path;
    for (const std::string& part : directory) {
        if (!path.empty()) path += '/';
        path += part;
    }
    return path;
}

}  // namespace

// Copying a Folder copies only the pointer to its list, so a listing costs nothing per entry. The
// list behind the pointer is never altered, only replaced.
struct PackDrive::Folder {
    struct Entry {
        bool directory = false;
        // Index into the pack's Members(), also the key of State::unpacked.
        size_t member = 0;
        uint64_t size = 0;
        int64_t modified = 0;
    };
    // In the order of their names. A listing keeps the one it was opened
    // on and reads it without a lock on its threads; a change (a member
    // that drops out) makes a new one.
    using Snapshot = std::vector<std::pair<std::string, Entry>>;
    std::shared_ptr<const Snapshot> entries = std::make_shared<const Snapshot>();

    // A binary search, so it relies on the list being in byte order with each name once. The
    // comparison is exact, upper and lower case included.
    Snapshot::const_iterator Find(const std::string& name) const {
        auto found = std::lower_bound(entries->begin(), entries->end(), name,
                                      [](const auto& item, const std::string& key) { return item.first < key; });
        return found != entries->end() && found->first == name ? found : entries->end();
    }
    void Erase(Snapshot::const_iterator entry) {
        auto changed = std::make_shared<Snapshot>(*entries);
        // The position is worked out against the old list before that list is replaced; afterwards
        // the caller's iterator may point into freed memory and must not be used.
        changed->erase(changed->begin() + (entry - entries->begin()));
        entries = std::move(changed);
    }
};

struct PackDrive::State {
    // Guards the folder lists, the notes, the generation and the unpacked members. Listings and
    // files that are already open read their own shared data without it.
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
    // Sum of the sizes of the members in closedOrder; it has to change together with that list, or
    // the limit in Release is measured wrongly.
    uint64_t closedBytes = 0;

    void Release(size_t member) {
        std::lock_guard guard(lock);
        auto found = unpacked.find(member);
        // The count goes down inside the condition, so only the last close of a member goes on to
        // the closed list.
        if (found == unpacked.end() || --found->second.openCount > 0) return;
        closedOrder.push_back(member);
        closedBytes += found->second.bytes->size();
        // Drops the longest closed members until the rest fit. Were the limit 100, closing 60
        // bytes and then 50 would make 110, drop the 60 and keep the 50. A single member above the
        // limit is dropped as soon as it is closed.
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

// A view of one folder as it was when opened: names and sizes do not change under a reader, even
// if a member drops out meanwhile.
class PackListing : public pc::DriveDirectory {
public:
    PackListing(std::shared_ptr<PackDrive::State> state, std::string path, PackDrive::Folder folder,
                int64_t generation)
        : state_(std::move(state)), path_(std::move(path)), folder_(std::move(folder)), generation_(generation) {}
    std::string Key() const override {
        // The state's address keeps equal paths in two packs apart; the listing holds the state,
        // so the address cannot be reused while it lives.
        return "pack:" + std::to_string(reinterpret_cast<uintptr_t>(state_.get())) + ":" + path_;
    }
    std::optional<int64_t> Stamp() const override { return generation_; }
    std::vector<std::string> Names() override {
        std::vector<std::string> names;
        names.reserve(folder_.entries->size());
        for (const auto& [name, entry] : *folder_.entries) names.push_back(name);
        return names;
    }
    pc::DriveEntryInfo Stat(const std::string& name) const override {
        pc::DriveEntryInfo info;
        auto entry = folder_.Find(name);
        // An unknown name gives the info as it was constructed, with exists not set here.
        if (entry == folder_.entries->end()) return info;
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
    PackDrive::Folder folder_;
    int64_t generation_;
};

class PackFile : public pc::DriveFile {
public:
    PackFile(std::shared_ptr<PackDrive::State> state, size_t member, std::shared_ptr<std::vector<uint8_t>> bytes)
        : state_(std::move(state)), member_(member), bytes_(std::move(bytes)) {}
    // Covers a file that was not closed by its user; closed_ makes it harmless after a normal
    // close.
    ~PackFile() override { Close(false, 0, false); }
    int64_t ReadAt(void* buffer, size_t count, uint64_t offset) override {
        // Also keeps the subtraction below from wrapping. With 10 bytes, a read of 5 at offset 8
        // gives 2, and one at offset 10 gives 0.
        if (offset >= bytes_->size()) return 0;
        const size_t got = static_cast<size_t>(std::min<uint64_t>(count, bytes_->size() - offset));
        std::memcpy(buffer, bytes_->data() + offset, got);
        return static_cast<int64_t>(got);
    }
    uint64_t Size() override { return bytes_->size(); }
    int Modified(pc::DriveStamp& stamp) override {
        stamp = {state_->pack->Members()[member_].modified, 0};
        return 0;
    }
    // The arguments are ignored, as nothing was written. Releasing twice would lower the count for
    // another open file of the same member.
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
    // The pack's reader lists a folder before anything in it, and no path
    // twice; each member goes to its folder's entries, which are put in
    // order once all are there.
    std::map<std::string, PackDrive::Folder::Snapshot> building;
    // The root exists even in a pack without members, so it can always be listed.
    building[""];
    const std::vector<PackMember>& members = state->pack->Members();
    PackDrive::Folder::Snapshot* last = nullptr;
    std::string lastParent;
    for (size_t i = 0; i < members.size(); ++i) {
        const PackMember& member = members[i];
        const size_t slash = member.path.rfind('/');
        // ART/NEW/A.TXT splits into the parent ART/NEW and the name A.TXT; a path without a slash
        // has the root as parent.
        const std::string parent = slash == std::string::npos ? std::string() : member.path.substr(0, slash);
        std::string name = member.path.substr(slash == std::string::npos ? 0 : slash + 1);
        if (name.empty()) continue;
        // Neighbouring members mostly share a folder, so the map is searched only when the parent
        // changes.
        if (last == nullptr || parent != lastParent) {
            auto folder = building.find(parent);
            if (folder == building.end()) {
                state->leftOutLater.push_back({member.path, "its folder is not in the archive"});
                continue;
            }
            last = &folder->second;
            lastParent = parent;
        }
        PackDrive::Folder::Entry entry;
        entry.directory = member.directory;
        entry.member = i;
        entry.size = member.directory ? 0 : member.size;
        entry.modified = member.modified;
        // Creates the folder's list even if nothing follows in it, so that an empty folder opens
        // and later members find their parent.
        if (member.directory) building[member.path];
        last->emplace_back(std::move(name), entry);
        // The map's nodes stay where they are, so the pointer holds.
    }
    for (auto& [path, entries] : building) {
        auto byName = [](const auto& a, const auto& b) { return a.first < b.first; };
        if (!std::is_sorted(entries.begin(), entries.end(), byName))
            std::stable_sort(entries.begin(), entries.end(), byName);
        // Two of one name: the first stays.
        auto kept = std::unique(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
            // The first argument is the entry being kept and the second the later one, which is
            // noted as it is dropped. The stable sort above makes the kept one the earlier in the
            // archive.
            if (a.first != b.first) return false;
            state->leftOutLater.push_back({members[b.second.member].path, "a folder of the archive has its name"});
            return true;
        });
        // std::unique only moves the kept entries forward; the leftover tail has to be cut off.
        entries.erase(kept, entries.end());
        state->folders[path].entries = std::make_shared<const PackDrive::Folder::Snapshot>(std::move(entries));
    }
    return std::shared_ptr<PackDrive>(new PackDrive(std::move(state)));
}

PackDrive::PackDrive(std::shared_ptr<State> state) : state_(std::move(state)) {}
PackDrive::~PackDrive() = default;

std::vector<LeftOutMember> PackDrive::LeftOut() const {
    // A failed Open can add a reason while this runs, so both lists are copied under the lock.
    std::lock_guard guard(state_->lock);
    std::vector<LeftOutMember> all = state_->pack->LeftOut();
    all.insert(all.end(), state_->leftOutLater.begin(), state_->leftOutLater.end());
    return all;
}

std::unique_ptr<pc::DriveDirectory> PackDrive::OpenDirectory(const pc::DrivePath& directory) {
    std::string path = Joined(directory);
    std::lock_guard guard(state_->lock);
    auto folder = state_->folders.find(path);
    if (folder == state_->folders.end()) return nullptr;
    // List and generation are taken under one lock, so the stamp belongs to exactly these entries.
    return std::make_unique<PackListing>(state_, std::move(path), folder->second, state_->generation);
}

std::unique_ptr<pc::DriveFile> PackDrive::Open(const pc::DrivePath& directory, const std::string& name, bool write,
                                               uint16_t& error) {
    // Set first, so that the early returns below carry it; a failed unpacking and a success
    // replace it.
    error = pc::drive_error::AccessDenied;
    if (write) return nullptr;
    // Held during the unpacking too: a second open of the same member waits and then finds the
    // bytes ready, rather than unpacking them again.
    std::lock_guard guard(state_->lock);
    auto folder = state_->folders.find(Joined(directory));
    if (folder == state_->folders.end()) return nullptr;
    PackDrive::Folder& entries = folder->second;
    auto entry = entries.Find(name);
    if (entry == entries.entries->end() || entry->second.directory) return nullptr;
    const size_t member = entry->second.member;
    auto unpacked = state_->unpacked.find(member);
    if (unpacked == state_->unpacked.end()) {
        auto bytes = std::make_shared<std::vector<uint8_t>>();
        std::string reason;
        if (!state_->pack->Read(member, *bytes, reason)) {
            // It stays out from now on; the pack keeps its reason.
            entries.Erase(entry);
            // The new stamp tells holders of an older listing that it no longer matches.
            ++state_->generation;
            error = pc::drive_error::NotFound;
            return nullptr;
        }
        // A size the archive did not give is known now.
        if (entry->second.size != bytes->size()) {
            auto changed = std::make_shared<PackDrive::Folder::Snapshot>(*entries.entries);
            (*changed)[static_cast<size_t>(entry - entries.entries->begin())].second.size = bytes->size();
            // Listings already open keep the old size. The iterator into the replaced list is not
            // used after this.
            entries.entries = std::move(changed);
            ++state_->generation;
        }
        // Stored with a count of 0; the common increment below makes it 1.
        unpacked = state_->unpacked.emplace(member, State::Unpacked{std::move(bytes), 0}).first;
    } else if (unpacked->second.openCount == 0) {
        // A member opened again leaves the closed list, otherwise Release could drop its entry
        // while the file is open and the later close would find nothing to count down.
        state_->closedOrder.remove(member);
        state_->closedBytes -= unpacked->second.bytes->size();
    }
    ++unpacked->second.openCount;
    error = pc::drive_error::None;
    return std::make_unique<PackFile>(state_, member, unpacked->second.bytes);
}

}  // namespace host
