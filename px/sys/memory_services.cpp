// Far-memory moves and fills, and the search for one byte.
#include <cstring>

#include "px/sys/services.h"

namespace px {

// Moves, fills and searches plain bytes in buffers and screen memory. MoveBytes runs upwards and
// MoveBytesBack downwards, which matters when source and target overlap. The alternate functions
// step over every second byte on one side, which suits the characters or the attributes of text
// cells. The caller must supply areas large enough for the count.
void MoveBytes(const void* source, void* target, uint16_t count) {
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(target);
    // A forward byte copy onto an overlapping target above the source
    // repeats the first bytes, as the string instruction does.
    if (to <= from || to >= from + count) {
        std::memmove(to, from, count);
        return;
    }
    // With A B C D, the target one byte above the source and count 3, the result is A A A A.
    for (uint16_t i = 0; i < count; ++i) to[i] = from[i];
}

void MoveBytesBack(const void* lastSource, void* lastTarget, uint16_t count) {
    const auto* from = static_cast<const uint8_t*>(lastSource);
    auto* to = static_cast<uint8_t*>(lastTarget);
    // Both pointers name the last byte; going down lets a block shift up over itself intact.
    for (uint16_t i = 0; i < count; ++i) *(to - i) = *(from - i);
}

void FillBytes(void* target, uint16_t count, uint8_t value) {
    std::memset(target, value, count);
}

void FillWords(void* target, uint16_t count, uint16_t value) {
    auto* to = static_cast<uint8_t*>(target);
    for (uint16_t i = 0; i < count; ++i) {
        // Low byte first: 0x7F20 is stored as 20, then 7F, character before attribute.
        to[i * 2u] = static_cast<uint8_t>(value & 0xFF);
        to[i * 2u + 1u] = static_cast<uint8_t>(value >> 8);
    }
}

void FillAlternate(void* target, uint16_t count, uint8_t value) {
    auto* to = static_cast<uint8_t*>(target);
    for (uint16_t i = 0; i < count; ++i) to[i * 2u] = value;
}

void GatherAlternate(const void* source, void* target, uint16_t count) {
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(target);
    for (uint16_t i = 0; i < count; ++i) to[i] = from[i * 2u];
}

void SpreadAlternate(const void* source, void* target, uint16_t count) {
    const auto* from = static_cast<const uint8_t*>(source);
    auto* to = static_cast<uint8_t*>(target);
    for (uint16_t i = 0; i < count; ++i) to[i * 2u] = from[i];
}

uint16_t FindByte(const void* buffer, uint8_t value, uint16_t count) {
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    for (uint16_t i = 0; i < count; ++i) {
        // Positions count from 1, which leaves 0 to mean not found.
        if (bytes[i] == value) return static_cast<uint16_t>(i + 1);
    }
    return 0;
}

}  // namespace px
