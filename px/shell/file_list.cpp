// The scan of the browse directory into the file list, and its sort.
#include "px/shell/file_list.h"

#include <algorithm>
#include <bit>
#include <cstring>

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

bool NameLess(const uint8_t* a, const uint8_t* b) {
    uint64_t headA = Bytes8(a + 1);
    uint64_t headB = Bytes8(b + 1);
    if (headA != headB) return headA < headB;
    uint32_t tailA = Bytes4(a + 9);
    uint32_t tailB = Bytes4(b + 9);
    if (tailA != tailB) return tailA < tailB;
    return a[0] < b[0];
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

// The exchange sort over every pair of positions: after the pass of i the
// first i entries are in order, and entry i holds the largest name.
void SortFileList() {
    uint16_t count = BrowserState.FileCount;
    std::array<uint8_t, kFileEntryBytes> swap{};
    for (uint16_t i = 1; i <= count; ++i) {
        uint8_t* a = Entry(i);
        for (uint16_t j = 1; j <= count; ++j) {
            uint8_t* b = Entry(j);
            if (NameLess(a, b)) {
                std::memcpy(swap.data(), a, kFileEntryBytes);
                std::memcpy(a, b, kFileEntryBytes);
                std::memcpy(b, swap.data(), kFileEntryBytes);
            }
        }
    }
}

}  // namespace px
