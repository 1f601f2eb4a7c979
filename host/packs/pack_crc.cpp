// The CRC-32 of ZIP, gzip, RAR and ARJ, zlib's, over bytes of any length
// (zlib takes at most 4 GB a call). A file of its own, as the kind of a
// file is told with it (pack_kind.cpp) where no reader is linked.
#include <zlib.h>

#include <algorithm>

#include "host/packs/pack_internal.h"

namespace host::pack_detail {

uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc) {
    uLong value = crc;
    for (size_t done = 0; done < size;) {
        const auto part = static_cast<uInt>(std::min<size_t>(size - done, 1u << 30));
        value = crc32(value, data + done, part);
        done += part;
    }
    return static_cast<uint32_t>(value);
}

}  // namespace host::pack_detail
