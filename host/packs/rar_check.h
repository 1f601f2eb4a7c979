// RAR's own check of a member's data, read from its file header: libarchive
// checks a stored member's CRC-32 or BLAKE2sp nowhere and a packed one's
// only at the end of its data, so the reader keeps the header's check and
// holds the member's bytes against it once they are all in memory.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace host::pack_detail {

struct RarCheck {
    bool found = false;
    // The size the header gives, to be sure it is the member's header.
    uint64_t size = 0;
    bool hasCrc = false;
    uint32_t crc = 0;
    bool hasBlake2 = false;
    std::array<uint8_t, 32> blake2sp{};
};

// The check of the first file header from offset on (libarchive's header
// position: the blocks before a member's header are passed over), in an
// archive of RAR 4 or RAR 5 (as libarchive read it); found is false when
// none is there.
RarCheck FindRarCheck(int descriptor, uint64_t fileSize, uint64_t offset, bool rar5);

// True when the bytes are what the check says (every check it holds; a
// member whose header holds neither, which RAR 5 allows, is taken as a tar's
// member is, on its size alone).
bool RarBytesMatch(const RarCheck& check, const std::vector<uint8_t>& bytes);

}  // namespace host::pack_detail
