// RAR 4 blocks: CRC (2, the low half of the CRC-32 of the rest of the
// header), type (1), flags (2), header size (2), then for file (74h) and
// service (7Ah) blocks the packed size (4), unpacked size (4), host (1) and
// the data's CRC-32 (4); a block with flag 8000h, and every file and service
// block, is followed by that many bytes of data.
// RAR 5 blocks: the header's CRC-32 (4), its size (a variable-length
// number), then type, flags, [extra area size], [data size], and for a file
// header (type 2) file flags, unpacked size, attributes, [time], [the data's
// CRC-32 when file flag 4 is set], ...; the extra area at the header's end
// holds records, the file hash record (type 2) BLAKE2sp's 32 bytes.
#include "host/packs/rar_check.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "host/packs/blake2sp.h"
#include "host/packs/pack_internal.h"

namespace host::pack_detail {
namespace {

constexpr std::string_view kRar4Signature{"Rar!\x1a\x07\x00", 7};
constexpr std::string_view kRar5Signature{"Rar!\x1a\x07\x01\x00", 8};
// Blocks passed over before a member's header, at most (comments, service
// blocks, a recovery record).
constexpr int kMostBlocks = 256;
// Where a self-extracting archive's signature may be found.
constexpr uint64_t kLongestStub = uint64_t{1} << 20;

uint32_t Le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// A RAR 5 variable-length number: seven bits a byte, low first.
bool Vint(const uint8_t*& at, const uint8_t* end, uint64_t& value) {
    value = 0;
    for (int shift = 0; at < end && shift < 64; shift += 7) {
        const uint8_t byte = *at++;
        value |= uint64_t{byte & 0x7Fu} << shift;
        if ((byte & 0x80) == 0) return true;
    }
    return false;
}

// The offset just past the signature when it is at the offset, or at the
// start of a self-extracting archive.
bool Signature(int descriptor, uint64_t fileSize, uint64_t& offset, bool& rar5) {
    std::vector<uint8_t> head(static_cast<size_t>(std::min(fileSize - std::min(offset, fileSize),
                                                          offset == 0 ? kLongestStub : 8)));
    if (head.empty() || !ReadAt(descriptor, offset, head.data(), head.size())) return false;
    const std::string_view text(reinterpret_cast<const char*>(head.data()), head.size());
    if (offset != 0) {
        rar5 = text.starts_with(kRar5Signature);
        if (rar5 || text.starts_with(kRar4Signature)) {
            // A member's header follows a signature only in a volume's start.
            offset += rar5 ? kRar5Signature.size() : kRar4Signature.size();
        }
        return true;
    }
    const size_t four = text.find(kRar4Signature), five = text.find(kRar5Signature);
    if (four == std::string_view::npos && five == std::string_view::npos) return false;
    rar5 = five < four;
    offset = rar5 ? five + kRar5Signature.size() : four + kRar4Signature.size();
    return true;
}

RarCheck Rar4(int descriptor, uint64_t fileSize, uint64_t offset) {
    RarCheck check;
    for (int block = 0; block < kMostBlocks && offset + 7 <= fileSize; ++block) {
        uint8_t base[7];
        if (!ReadAt(descriptor, offset, base, sizeof base)) break;
        const uint8_t type = base[2];
        const uint32_t flags = Le16(base + 3), size = Le16(base + 5);
        if (size < 7 || offset + size > fileSize) break;
        std::vector<uint8_t> header(size);
        if (!ReadAt(descriptor, offset, header.data(), header.size())) break;
        const bool sized = type == 0x74 || type == 0x7A;
        if (sized && size < 32) break;
        if (type == 0x74) {
            if ((Crc32(header.data() + 2, size - 2) & 0xFFFF) != Le16(header.data())) break;
            check.found = true;
            check.size = Le32(header.data() + 11);
            if ((flags & 0x100) && size >= 40) check.size |= uint64_t{Le32(header.data() + 36)} << 32;
            check.hasCrc = true;
            check.crc = Le32(header.data() + 16);
            return check;
        }
        uint64_t data = 0;
        if (sized || (flags & 0x8000)) data = size >= 11 ? Le32(header.data() + 7) : 0;
        if (sized && (flags & 0x100) && size >= 36) data |= uint64_t{Le32(header.data() + 32)} << 32;
        offset += size + data;
    }
    return check;
}

RarCheck Rar5(int descriptor, uint64_t fileSize, uint64_t offset) {
    RarCheck check;
    for (int block = 0; block < kMostBlocks && offset + 5 <= fileSize; ++block) {
        uint8_t start[14];
        const size_t startSize = static_cast<size_t>(std::min<uint64_t>(sizeof start, fileSize - offset));
        if (!ReadAt(descriptor, offset, start, startSize)) break;
        const uint8_t* at = start + 4;
        uint64_t headerSize = 0;
        if (!Vint(at, start + startSize, headerSize)) break;
        const uint64_t sizeBytes = static_cast<uint64_t>(at - (start + 4));
        if (headerSize == 0 || headerSize > (uint64_t{2} << 20) || offset + 4 + sizeBytes + headerSize > fileSize)
            break;
        std::vector<uint8_t> header(static_cast<size_t>(sizeBytes + headerSize));
        if (!ReadAt(descriptor, offset + 4, header.data(), header.size())) break;
        if (Crc32(header.data(), header.size()) != Le32(start)) break;
        at = header.data() + sizeBytes;
        const uint8_t* end = header.data() + header.size();
        uint64_t type = 0, flags = 0, extraSize = 0, dataSize = 0;
        if (!Vint(at, end, type) || !Vint(at, end, flags)) break;
        if ((flags & 1) && !Vint(at, end, extraSize)) break;
        if ((flags & 2) && !Vint(at, end, dataSize)) break;
        if (type == 2) {
            uint64_t fileFlags = 0, size = 0, attributes = 0;
            if (!Vint(at, end, fileFlags) || !Vint(at, end, size) || !Vint(at, end, attributes)) break;
            if (fileFlags & 2) at += 4;
            if (fileFlags & 4) {
                if (at + 4 > end) break;
                check.hasCrc = true;
                check.crc = Le32(at);
            }
            check.found = true;
            check.size = size;
            if (extraSize > headerSize) break;
            // The extra area's records: size, type, then the record's data.
            const uint8_t* record = end - extraSize;
            while (record < end) {
                uint64_t recordSize = 0, recordType = 0;
                const uint8_t* field = record;
                if (!Vint(field, end, recordSize) || recordSize > static_cast<uint64_t>(end - field)) break;
                const uint8_t* recordEnd = field + recordSize;
                uint64_t hashType = 0;
                if (Vint(field, recordEnd, recordType) && recordType == 2 && Vint(field, recordEnd, hashType) &&
                    hashType == 0 && recordEnd - field >= 32) {
                    check.hasBlake2 = true;
                    std::memcpy(check.blake2sp.data(), field, 32);
                }
                record = recordEnd;
            }
            return check;
        }
        // An encrypted archive's headers cannot be walked.
        if (type == 4) break;
        offset += 4 + header.size() + dataSize;
    }
    return check;
}

}  // namespace

RarCheck FindRarCheck(int descriptor, uint64_t fileSize, uint64_t offset, bool rar5) {
    bool signatureRar5 = false;
    if (offset == 0) {
        if (!Signature(descriptor, fileSize, offset, signatureRar5)) return {};
    } else {
        Signature(descriptor, fileSize, offset, signatureRar5);
    }
    return rar5 ? Rar5(descriptor, fileSize, offset) : Rar4(descriptor, fileSize, offset);
}

bool RarBytesMatch(const RarCheck& check, const std::vector<uint8_t>& bytes) {
    if (check.hasCrc && Crc32(bytes.data(), bytes.size()) != check.crc) return false;
    if (check.hasBlake2 && Blake2sp(bytes.data(), bytes.size()) != check.blake2sp) return false;
    return true;
}

}  // namespace host::pack_detail
