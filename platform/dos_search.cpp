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
#include <system_error>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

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

// The details of the entries from the host. Each stat mostly waits on the
// kernel, so a long listing is read by a few threads at once, each a run of
// its own entries.
std::vector<EntryInfo> StatEntries(const std::filesystem::path& directory,
                                   const std::vector<const DirEntry*>& entries) {
    constexpr size_t kEntriesPerThread = 512;
    constexpr size_t kMostThreads = 8;
    std::vector<EntryInfo> infos(entries.size());
    // Looked up in the open directory, a name costs no walk along the path.
    const int opened = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    auto statRun = [&](size_t first, size_t last) {
        for (size_t i = first; i < last; ++i) {
            infos[i] = opened >= 0 ? StatEntryAt(opened, entries[i]->hostName)
                                   : StatEntry(directory / entries[i]->hostName);
        }
    };
    const size_t threads = std::clamp<size_t>(entries.size() / kEntriesPerThread, 1, kMostThreads);
    std::vector<std::thread> helpers;
    for (size_t t = 1; t < threads; ++t) {
        const size_t first = entries.size() * t / threads;
        const size_t last = entries.size() * (t + 1) / threads;
        try {
            helpers.emplace_back(statRun, first, last);
        } catch (const std::system_error&) {
            // No thread to be had (the web page has none): this one reads the run.
            statRun(first, last);
        }
    }
    statRun(0, entries.size() / threads);
    for (std::thread& helper : helpers) helper.join();
    if (opened >= 0) close(opened);
    return infos;
}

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

    bool belowRoot = location.hostDirectory != dos::DriveRoot(location.drive);
    if (belowRoot && (attributes & attr::Directory)) {
        dos::EntryInfo self = dos::StatEntry(location.hostDirectory);
        self.attributes = attr::Directory;
        for (const char* name : {".", ".."})
            if (dos::Matches(dos::searchMask, name)) dos::results.push_back({name, self});
    }
    std::vector<const dos::DirEntry*> matching;
    for (const dos::DirEntry& entry : dos::ListDirectory(location.hostDirectory, dos::DriveRoot(location.drive))) {
        if (dos::Matches(dos::searchMask, entry.dosName)) matching.push_back(&entry);
    }
    const std::vector<dos::EntryInfo> infos = dos::StatEntries(location.hostDirectory, matching);
    for (size_t i = 0; i < matching.size(); ++i) {
        if (!infos[i].exists || !dos::AttributesAllow(infos[i].attributes, attributes)) continue;
        dos::results.push_back({matching[i]->dosName, infos[i]});
    }
    return dos::FillNext();
}

uint16_t DosFindNext() { return dos::FillNext(); }

}  // namespace pc
