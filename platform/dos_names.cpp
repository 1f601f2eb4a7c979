// DOS directory entries over the drives' directories: 8.3 names, the short forms of
// host names that do not fit 8.3, and the attributes of an entry.
//
// A host name that fits 8.3 (one to eight allowed characters, an optional
// extension of up to three) is shown upper case. Any other name, and a name
// whose upper-case form is already given to another host name, gets a short
// form: its first six allowed characters (dots left out), "~" and a number,
// and the first three allowed characters of its last extension
// ("LONGFILENAME.ANS" becomes "LONGFI~1.ANS", "piece.final.ans"
// "PIECEF~1.ANS"), as long-name file systems form them.
//
// A name, once given, belongs to its host name for the rest of the run: it
// stays when siblings come and go, and a host file that disappears keeps its
// name reserved, so no later file is ever known by it (a list read before a
// delete cannot name another file after it). New host names take the names
// nobody had yet. The first listing of a directory in a run hands out the
// names in sorted host-name order, the names that fit 8.3 first, so the same
// directory always starts with the same names. A file that DOS itself
// creates under a name takes that name, whoever had it before.
// Host names are UTF-8 and show in code page 437; characters that code page
// does not have are dropped from the short form.
//
// Attributes: a directory has 10h, a file 20h (archive); a host dot-file is
// hidden (02h); a host entry without the owner's write bit is read-only (01h).
#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/dos.h"
#include "platform/dos_drives.h"

namespace pc::dos {
namespace {

constexpr std::array<bool, 256> kAllowedInName = [] {
    std::array<bool, 256> allowed{};
    for (int c = 128; c < 256; ++c) allowed[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c) allowed[c] = allowed[c + 32] = true;
    for (int c = '0'; c <= '9'; ++c) allowed[c] = true;
    for (char c : std::string_view("!#$%&'()-@^_`{}~")) allowed[static_cast<unsigned char>(c)] = true;
    return allowed;
}();

bool AllowedInName(unsigned char c) { return kAllowedInName[c]; }

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string UpperAscii(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = Upper(c);
    return result;
}

// The host name as it is, upper case, when it already fits 8.3.
bool FitsEightThree(std::string_view hostName, std::string& dosName) {
    // An ASCII name is its own code page 437 form.
    std::string converted;
    std::string_view host = hostName;
    if (!std::all_of(hostName.begin(), hostName.end(), [](char c) { return c >= 0; })) {
        if (!HostNameToDos(hostName, converted)) return false;
        host = converted;
    }
    size_t dot = host.find('.');
    std::string_view name = host.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1);
    if (name.empty() || name.size() > 8 || extension.size() > 3) return false;
    if (dot != std::string_view::npos && extension.empty()) return false;
    for (char c : name)
        if (!AllowedInName(c)) return false;
    for (char c : extension)
        if (!AllowedInName(c)) return false;
    dosName.resize(host.size());
    std::transform(host.begin(), host.end(), dosName.begin(), Upper);
    return true;
}

std::string UsableCharacters(std::string_view part, size_t limit) {
    std::string result;
    for (char c : part) {
        if (result.size() == limit) break;
        if (AllowedInName(c)) result += Upper(c);
    }
    return result;
}

// Name part and last extension (with its dot, or empty) of a host name that
// does not fit 8.3, its leading dots left out; the dots inside the name part
// are not allowed characters and drop out with the rest.
void ShortFormParts(std::string_view host, std::string& base, std::string& suffix) {
    auto usable = [](std::string_view part, size_t limit) {
        std::string converted;
        HostNameToDos(part, converted);
        return UsableCharacters(converted, limit);
    };
    size_t start = host.find_first_not_of('.');
    std::string_view rest = start == std::string_view::npos ? std::string_view() : host.substr(start);
    size_t dot = rest.rfind('.');
    base = usable(rest.substr(0, dot), 6);
    if (base.empty()) base = "_";
    suffix.clear();
    if (dot == std::string_view::npos) return;
    const std::string extension = usable(rest.substr(dot + 1), 3);
    if (!extension.empty()) suffix = "." + extension;
}

// The short form with this number: "LONGFI" 1 ".ANS" -> "LONGFI~1.ANS"; the
// name part gives way to longer numbers.
std::string ShortForm(const std::string& base, int number, const std::string& suffix) {
    const std::string digits = "~" + std::to_string(number);
    return base.substr(0, 8 - digits.size()) + digits + suffix;
}

struct CachedListing {
    int64_t directoryStamp = 0;
    bool settled = false;
    std::vector<std::string> hostNames;
    std::vector<DirEntry> entries;
};
// Kept to the end of the process, as the name tables below: freeing a few
// thousand names one by one at exit only makes the program end later.
std::map<std::string, CachedListing>& listingCache = *new std::map<std::string, CachedListing>;

// A directory's modification time identifies its contents only once the
// file system's clock has moved past it: changes within the same coarse tick
// keep the stamp. Listings of recently changed directories are not kept.
bool StampSettled(int64_t stamp) {
    int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                      std::chrono::system_clock::now().time_since_epoch())
                      .count();
    return now - stamp > 2'000'000'000;
}

// Host names in byte order, as the string compare gives it. Most names of a
// directory differ in their first eight bytes, so those are compared as one
// big-endian number and the whole names only when they are the same.
void SortHostNames(std::vector<std::string>& names) {
    struct Key {
        uint64_t head;
        uint32_t place;
    };
    std::vector<Key> keys(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        uint64_t head = 0;
        std::memcpy(&head, names[i].data(), std::min<size_t>(names[i].size(), sizeof head));
        keys[i] = {__builtin_bswap64(head), static_cast<uint32_t>(i)};
    }
    // A name shorter than eight bytes has zeros after it, which no name holds,
    // so it still comes before the longer names it begins.
    std::sort(keys.begin(), keys.end(), [&names](const Key& a, const Key& b) {
        return a.head != b.head ? a.head < b.head : names[a.place] < names[b.place];
    });
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const Key& key : keys) sorted.push_back(std::move(names[key.place]));
    names = std::move(sorted);
}

// The names given out in one host directory during the run.
struct NameTable {
    std::unordered_map<std::string, std::string> dosNameOf;  // host name -> DOS name
    std::unordered_map<std::string, std::string> ownerOf;    // DOS name -> host name
    std::unordered_map<std::string, int> lastNumber;         // per short-form stem
};

// Tables by the directory's key (a host folder's device and inode), so that
// two paths to one directory see one table.
std::unordered_map<std::string, NameTable>& nameTables = *new std::unordered_map<std::string, NameTable>;

void Give(NameTable& table, const std::string& hostName, const std::string& dosName) {
    auto owner = table.ownerOf.find(dosName);
    if (owner != table.ownerOf.end()) {
        auto held = table.dosNameOf.find(owner->second);
        if (held != table.dosNameOf.end() && held->second == dosName) table.dosNameOf.erase(held);
    }
    table.dosNameOf[hostName] = dosName;
    table.ownerOf[dosName] = hostName;
}

std::string NextShortForm(NameTable& table, std::string_view hostName) {
    std::string base;
    std::string suffix;
    ShortFormParts(hostName, base, suffix);
    int& number = table.lastNumber[base + suffix];
    std::string candidate;
    do {
        candidate = ShortForm(base, ++number, suffix);
    } while (table.ownerOf.contains(candidate));
    return candidate;
}

// The entries of the sorted host names: the names they had keep them, the
// new ones that fit 8.3 take their own form while nobody had it, the rest
// take short forms.
std::vector<DirEntry> NameEntries(NameTable& table, const std::vector<std::string>& hostNames) {
    std::vector<DirEntry> entries(hostNames.size());
    std::vector<size_t> unnamed;
    for (size_t i = 0; i < hostNames.size(); ++i) {
        entries[i].hostName = hostNames[i];
        auto given = table.dosNameOf.find(hostNames[i]);
        if (given != table.dosNameOf.end()) entries[i].dosName = given->second;
        else unnamed.push_back(i);
    }
    table.dosNameOf.reserve(table.dosNameOf.size() + unnamed.size());
    table.ownerOf.reserve(table.ownerOf.size() + unnamed.size());
    std::vector<size_t> shortened;
    for (size_t i : unnamed) {
        std::string dosName;
        if (FitsEightThree(hostNames[i], dosName) && !table.ownerOf.contains(dosName)) {
            Give(table, hostNames[i], dosName);
            entries[i].dosName = dosName;
        } else {
            shortened.push_back(i);
        }
    }
    for (size_t i : shortened) {
        entries[i].dosName = NextShortForm(table, hostNames[i]);
        Give(table, hostNames[i], entries[i].dosName);
    }
    return entries;
}

// The listing cache's key of a directory: its drive and path.
std::string ListingKey(int drive, const DrivePath& directory) {
    std::string key(1, static_cast<char>('A' + drive));
    for (const std::string& part : directory) {
        key += '/';
        key += part;
    }
    return key;
}

}  // namespace

bool NormaliseDosName(std::string_view component, bool allowWildcards, std::string& name) {
    size_t dot = component.find('.');
    std::string_view base = component.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : component.substr(dot + 1);
    if (base.empty() || extension.find('.') != std::string_view::npos) return false;
    auto valid = [allowWildcards](char c) {
        return AllowedInName(static_cast<unsigned char>(c)) || (allowWildcards && (c == '*' || c == '?'));
    };
    if (!std::all_of(base.begin(), base.end(), valid)) return false;
    if (!std::all_of(extension.begin(), extension.end(), valid)) return false;
    name = UpperAscii(base.substr(0, 8));
    if (!extension.empty()) name += "." + UpperAscii(extension.substr(0, 3));
    return true;
}

std::string LikelyDosName(std::string_view hostName) {
    std::string dosName;
    if (FitsEightThree(hostName, dosName)) return dosName;
    std::string base;
    std::string suffix;
    ShortFormParts(hostName, base, suffix);
    return ShortForm(base, 1, suffix);
}

const std::vector<DirEntry>& ListDirectory(int drive, const DrivePath& directory, DriveDirectory& opened,
                                           const std::function<void(const std::vector<std::string>&)>& beforeNaming) {
    const std::optional<int64_t> stamp = opened.Stamp();
    CachedListing& cached = listingCache[ListingKey(drive, directory)];
    if (!stamp || !cached.settled || cached.directoryStamp != *stamp) {
        std::vector<std::string> hostNames = opened.Names();
        SortHostNames(hostNames);
        if (hostNames != cached.hostNames || cached.entries.size() != hostNames.size()) {
            if (beforeNaming) beforeNaming(hostNames);
            cached.entries = NameEntries(nameTables[opened.Key()], hostNames);
            cached.hostNames = std::move(hostNames);
        }
        cached.directoryStamp = stamp.value_or(0);
        cached.settled = stamp && StampSettled(*stamp);
    }
    return cached.entries;
}

const std::vector<DirEntry>& ListDirectory(int drive, const DrivePath& directory) {
    static const std::vector<DirEntry> kNothing;
    if (!DrivePresent(drive)) return kNothing;
    std::unique_ptr<DriveDirectory> opened = DriveOf(drive).OpenDirectory(directory);
    if (!opened) return kNothing;
    return ListDirectory(drive, directory, *opened);
}

std::string FindHostName(int drive, const DrivePath& directory, std::string_view dosName) {
    for (const DirEntry& entry : ListDirectory(drive, directory))
        if (entry.dosName == dosName) return entry.hostName;
    return {};
}

void GiveCreatedName(int drive, const DrivePath& directory, const std::string& hostName,
                     const std::string& dosName) {
    if (std::unique_ptr<DriveDirectory> opened = DriveOf(drive).OpenDirectory(directory))
        Give(nameTables[opened->Key()], hostName, dosName);
    InvalidateListings();
}

void InvalidateListings() { listingCache.clear(); }

void ForgetNames() {
    nameTables.clear();
    listingCache.clear();
}

EntryInfo DosEntryInfo(const DriveEntryInfo& info, std::string_view hostName) {
    EntryInfo result;
    if (!info.exists) return result;
    result.exists = true;
    result.directory = info.directory;
    result.attributes = result.directory ? attr::Directory : attr::Archive;
    if (info.readOnly) result.attributes |= attr::ReadOnly;
    if (hostName.starts_with('.')) result.attributes |= attr::Hidden;
    result.size = result.directory ? 0 : static_cast<uint32_t>(std::min<uint64_t>(info.size, 0xFFFFFFFFu));
    result.time = PackedTime(info.modified);
    result.date = PackedDate(info.modified);
    return result;
}

EntryInfo StatEntry(int drive, const DrivePath& directory, const std::string& hostName) {
    if (!DrivePresent(drive)) return {};
    std::unique_ptr<DriveDirectory> opened = DriveOf(drive).OpenDirectory(directory);
    if (!opened) return {};
    return DosEntryInfo(opened->Stat(hostName), hostName);
}

}  // namespace pc::dos
