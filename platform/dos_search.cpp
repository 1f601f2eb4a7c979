// DOS directory search (AH=4Eh find first, AH=4Fh find next) with the
// default transfer area at PSP:0080h.
//
// A mask is matched as DOS matches it, in the eleven characters of a
// directory entry (name padded to 8, extension to 3, with blanks): "*" turns
// the rest of its part into "?", "?" matches any character or the blank
// padding, anything else must be equal. So "?" also matches no character at
// the end of a part, "*.*" matches names with and without an extension, and
// a mask without a dot ("*", "README") has a blank extension and matches only
// names without one. A directory's "." and ".." entries are found in the
// directories below the root.
//
// Entries come in the order of their host names (the host's own directory
// order is not stable). Hidden, system and directory entries are found only
// when their bits are in the search attribute; there are no volume labels.
//
// Transfer area: 00h drive (1 = A:), 01h-0Bh the search mask as eleven
// characters, 15h attribute, 16h time, 18h date, 1Ah size (32 bits), 1Eh the
// name, zero-terminated, at most 12 characters.
#include <algorithm>
#include <array>
#include <cstring>
#include <list>
#include <system_error>
#include <thread>
#include <vector>

#include "platform/dos.h"
#include "platform/dos_drives.h"

namespace pc::dos {
namespace {

constexpr size_t kTransferAreaBytes = 128;

struct Found {
    std::string name;
    EntryInfo info;
};

std::array<uint8_t, kTransferAreaBytes> transferArea{};
std::vector<Found> results;
size_t nextResult = 0;
int searchDrive = 0;
std::array<char, 11> searchMask{};

// The eleven characters of a name or mask: "README.TXT" -> "README  TXT".
std::array<char, 11> EntryForm(std::string_view name) {
    std::array<char, 11> form;
    form.fill(' ');
    bool dots = name == "." || name == "..";
    size_t dot = dots ? std::string_view::npos : name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    auto fill = [&form](std::string_view part, size_t first, size_t width) {
        for (size_t i = 0; i < part.size() && i < width; ++i) {
            if (part[i] == '*') {
                for (size_t j = i; j < width; ++j) form[first + j] = '?';
                return;
            }
            form[first + i] = part[i];
        }
    };
    fill(base, 0, 8);
    fill(extension, 8, 3);
    return form;
}

bool Matches(const std::array<char, 11>& mask, std::string_view name) {
    std::array<char, 11> entry = EntryForm(name);
    for (size_t i = 0; i < entry.size(); ++i)
        if (mask[i] != '?' && mask[i] != entry[i]) return false;
    return true;
}

bool AttributesAllow(uint8_t entry, uint8_t search) {
    constexpr uint8_t kOnlyWhenAsked = attr::Hidden | attr::System | attr::Directory;
    return (entry & kOnlyWhenAsked & ~search) == 0;
}

void PutWord(size_t offset, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) transferArea[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint16_t FillNext() {
    if (nextResult >= results.size()) return error::NoMoreFiles;
    const Found& found = results[nextResult++];
    transferArea.fill(0);
    transferArea[0] = static_cast<uint8_t>(searchDrive + 1);
    std::memcpy(&transferArea[1], searchMask.data(), searchMask.size());
    transferArea[0x15] = found.info.attributes;
    PutWord(0x16, found.info.time, 2);
    PutWord(0x18, found.info.date, 2);
    PutWord(0x1A, found.info.size, 4);
    std::memcpy(&transferArea[0x1E], found.name.data(), std::min<size_t>(found.name.size(), 12));
    return 0;
}

// The details of a directory's entries from the host, by their places in
// the listing. Each stat mostly waits on the kernel, so a long list is read
// by a few helper threads at once, each a run of its own entries, while the
// caller goes on (with the naming of a directory just read, say).
class DetailReader {
public:
    explicit DetailReader(const DriveDirectory& directory) : directory_(directory) {}
    ~DetailReader() { Wait(); }
    DetailReader(const DetailReader&) = delete;
    DetailReader& operator=(const DetailReader&) = delete;

    // The entry at this place is to be read, unless it already is.
    void Add(size_t place, const std::string& hostName) {
        if (place >= added_.size()) added_.resize(place + 1);
        if (added_[place]) return;
        added_[place] = true;
        queued_.push_back({place, hostName, {}});
    }

    // Begins to read the entries added since the last start.
    void Start() {
        std::vector<Job>& jobs = batches_.emplace_back(std::move(queued_));
        queued_.clear();
        const size_t threads = std::clamp<size_t>(jobs.size() / kEntriesPerThread, 1, kMostThreads);
        for (size_t t = 0; t < threads; ++t) {
            const size_t first = jobs.size() * t / threads;
            const size_t last = jobs.size() * (t + 1) / threads;
            if (first == last) continue;
            try {
                helpers_.emplace_back([this, &jobs, first, last] { ReadRun(jobs, first, last); });
            } catch (const std::system_error&) {
                // No thread to be had (the web page has none): the caller reads the run.
                ReadRun(jobs, first, last);
            }
        }
    }

    // Reads what is still queued, waits for the helpers, and gives the
    // details by place (none for a place never added) in a listing this long.
    std::vector<const EntryInfo*> Finish(size_t count) {
        Start();
        Wait();
        std::vector<const EntryInfo*> byPlace(count, nullptr);
        for (const std::vector<Job>& jobs : batches_)
            for (const Job& job : jobs)
                if (job.place < count) byPlace[job.place] = &job.info;
        return byPlace;
    }

private:
    static constexpr size_t kEntriesPerThread = 512;
    static constexpr size_t kMostThreads = 8;

    struct Job {
        size_t place;
        std::string hostName;
        EntryInfo info;
    };

    void ReadRun(std::vector<Job>& jobs, size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            Job& job = jobs[i];
            job.info = DosEntryInfo(directory_.Stat(job.hostName), job.hostName);
        }
    }

    void Wait() {
        for (std::thread& helper : helpers_) helper.join();
        helpers_.clear();
    }

    const DriveDirectory& directory_;
    std::vector<bool> added_;
    std::vector<Job> queued_;
    std::list<std::vector<Job>> batches_;  // stay in place while the helpers read them
    std::vector<std::thread> helpers_;
};

}  // namespace

void ResetSearch() {
    transferArea.fill(0);
    results.clear();
    nextResult = 0;
}

}  // namespace pc::dos

namespace pc {

uint8_t* DosTransferArea() { return dos::transferArea.data(); }

uint16_t DosFindFirst(std::string_view pathWithMask, uint8_t attributes) {
    dos::results.clear();
    dos::nextResult = 0;
    dos::Location location = dos::ResolveParent(pathWithMask, dos::LastComponent::Mask);
    if (location.error) return location.error;
    dos::searchDrive = location.drive;
    dos::searchMask = dos::EntryForm(location.name);
    if (attributes == attr::Volume) return dos::error::NoMoreFiles;

    std::unique_ptr<DriveDirectory> opened = dos::DriveOf(location.drive).OpenDirectory(location.directory);
    if (!opened) return dos::error::PathNotFound;
    if (!location.directory.empty() && (attributes & attr::Directory)) {
        DrivePath parent = location.directory;
        const std::string selfName = parent.back();
        parent.pop_back();
        dos::EntryInfo self = dos::StatEntry(location.drive, parent, selfName);
        self.attributes = attr::Directory;
        for (const char* name : {".", ".."})
            if (dos::Matches(dos::searchMask, name)) dos::results.push_back({name, self});
    }
    // A directory read afresh has its names given first; meanwhile the
    // entries whose names will most likely match are read.
    dos::DetailReader details(*opened);
    auto readLikelyMatches = [&details](const std::vector<std::string>& hostNames) {
        for (size_t i = 0; i < hostNames.size(); ++i)
            if (dos::Matches(dos::searchMask, dos::LikelyDosName(hostNames[i]))) details.Add(i, hostNames[i]);
        details.Start();
    };
    const std::vector<dos::DirEntry>& entries =
        dos::ListDirectory(location.drive, location.directory, *opened, readLikelyMatches);
    // Entries read for a likely name they did not get are not among these.
    std::vector<size_t> matching;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (!dos::Matches(dos::searchMask, entries[i].dosName)) continue;
        matching.push_back(i);
        details.Add(i, entries[i].hostName);
    }
    const std::vector<const dos::EntryInfo*> infos = details.Finish(entries.size());
    for (size_t i : matching) {
        const dos::EntryInfo& info = *infos[i];
        if (!info.exists || !dos::AttributesAllow(info.attributes, attributes)) continue;
        dos::results.push_back({entries[i].dosName, info});
    }
    return dos::FillNext();
}

uint16_t DosFindNext() { return dos::FillNext(); }

}  // namespace pc
