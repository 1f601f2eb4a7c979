// The scan of the browse directory into the file list, and its sort.
#include "px/shell/file_list.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "px/sys/files.h"

namespace px {

namespace {

constexpr std::string_view kDefaultMasks[] = {"*.OST", "*.KOB"};

uint8_t* Entry(uint16_t index) { return FileList + (index - 1u) * kFileEntryBytes; }

// Names compare byte by byte over the shorter length; a name that begins
// another is the smaller. The name bytes after the length are zero, so the
// whole 12-byte fields compare the same way, with the length for the case
// of names that end in zero bytes.
// The fields are read as big-endian numbers, 8 bytes and then 4, which
// order the same as the bytes one by one.
static_assert(std::endian::native == std::endian::little);
uint64_t Bytes8(const uint8_t* p) {
    uint64_t value = 0;
    std::memcpy(&value, p, 8);
    return __builtin_bswap64(value);
}
uint32_t Bytes4(const uint8_t* p) {
    uint32_t value = 0;
    std::memcpy(&value, p, 4);
    return __builtin_bswap32(value);
}

// An entry as a key that orders as its name does: the 12-byte field as two
// big-endian numbers, then the length; last the entry's place in the list,
// which only identical entries need and which leads back to the entry.
struct SortKey {
    uint64_t head;
    uint64_t tail;  // name bytes 9 to 12, the length, the place
};

SortKey KeyOf(const uint8_t* entry, uint16_t place) {
    return {Bytes8(entry + 1),
            (uint64_t{Bytes4(entry + 9)} << 32) | (uint64_t{entry[0]} << 16) | place};
}

bool KeyLess(const SortKey& a, const SortKey& b) {
    return a.head != b.head ? a.head < b.head : a.tail < b.tail;
}

void ScanMask(std::string_view mask) {
    PathText path = BrowserState.BrowseDir;
    path.Append(mask);
    ScanDirectory(path);
}

}  // namespace

bool IsDefaultMask(const Text<12>& mask) { return mask.length == 1 && mask[0] == '\0'; }

Text<12> DefaultMask() {
    Text<12> marker;
    marker.Append('\0');
    return marker;
}

void TakeFileSpec(std::string_view spec) {
    const std::size_t split = spec.find_last_of("\\/") + 1;
    if (split > 0) BrowserState.BrowseDir = PathText(spec.substr(0, split));
    const std::string_view mask = spec.substr(split, 10);
    BrowserState.FileMask = mask.empty() ? DefaultMask() : Text<12>(mask);
}

Text<12> FileListName(uint16_t index) {
    if (FileList == nullptr || index == 0 || index > BrowserState.FileCount) return {};
    const uint8_t* entry = Entry(index);
    return Text<12>(std::string_view(reinterpret_cast<const char*>(entry + 1),
                                     std::min<uint8_t>(entry[0], 12)));
}

void ScanFiles() {
    BrowserState.FileCount = 0;
    if (IsDefaultMask(BrowserState.FileMask)) {
        for (std::string_view mask : kDefaultMasks) ScanMask(mask);
    } else {
        ScanMask(BrowserState.FileMask.view());
    }
    TagFlags.fill(0);
    if (BrowserState.FileCount == 0) {
        BrowserState.CurrentIndex = 0;
    } else {
        SortFileList();
        BrowserState.CurrentIndex = 1;
    }
}

// Ascending by name. Only identical entries compare equal, so every correct
// sort gives the one order: here a sort of keys that point into a copy of
// the list.
void SortFileList() {
    const uint16_t count = BrowserState.FileCount;
    if (count < 2) return;
    std::vector<SortKey> keys(count);
    for (uint16_t i = 0; i < count; ++i) keys[i] = KeyOf(Entry(static_cast<uint16_t>(i + 1)), i);
    std::sort(keys.begin(), keys.end(), KeyLess);
    const std::vector<uint8_t> before(FileList, FileList + count * kFileEntryBytes);
    for (uint16_t i = 0; i < count; ++i) {
        const std::size_t place = keys[i].tail & 0xFFFF;
        std::memcpy(Entry(static_cast<uint16_t>(i + 1)), before.data() + place * kFileEntryBytes,
                    kFileEntryBytes);
    }
}

}  // namespace px
