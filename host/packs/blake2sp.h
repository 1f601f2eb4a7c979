// BLAKE2sp (RFC 7693's BLAKE2s in its 8-way tree form), the check sum RAR 5
// keeps for a member's data instead of, or beside, its CRC-32.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace host::pack_detail {

std::array<uint8_t, 32> Blake2sp(const uint8_t* data, size_t size);

}  // namespace host::pack_detail
