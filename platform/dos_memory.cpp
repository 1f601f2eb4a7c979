// DOS memory blocks (AH=48h allocate, AH=49h free) in an emulated arena of
// conventional memory: MachineConfig::freeMemoryKb kilobytes ending at
// segment A000h, as the memory left above a loaded program. Blocks are given
// first fit in paragraphs of 16 bytes. A request beyond the largest free run
// fails with 8 and segment 0; freeing a segment that is not the start of a
// block fails with 9.
#include <algorithm>
#include <iterator>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/dos.h"
#include "platform/dos_drives.h"

namespace pc::dos {
namespace {

constexpr uint32_t kTopSegment = 0xA000;
constexpr uint32_t kLowestSegment = 0x0100;

uint32_t baseSegment = kTopSegment;
uint32_t arenaParagraphs = 0;
// From calloc: fresh zero pages that the process only takes as they are
// used, where filling a vector would touch all 600 KB at every start.
std::unique_ptr<uint8_t, decltype(&std::free)> arena(nullptr, &std::free);
// Allocated blocks: first segment -> paragraphs.
std::map<uint32_t, uint32_t> blocks;

}  // namespace

void ResetMemory(const MachineConfig& config) {
    arenaParagraphs = std::min<uint32_t>(config.freeMemoryKb * 64, 0xFFFF - kLowestSegment);
    baseSegment = arenaParagraphs <= kTopSegment - kLowestSegment ? kTopSegment - arenaParagraphs : kLowestSegment;
    arena.reset(static_cast<uint8_t*>(std::calloc(std::max<size_t>(arenaParagraphs, 1), 16)));
    if (!arena) arenaParagraphs = 0;
    blocks.clear();
}

}  // namespace pc::dos

namespace pc {

DosResult DosAllocate(uint16_t requested) {
    // An empty block still needs a segment of its own.
    uint32_t paragraphs = std::max<uint32_t>(requested, 1);
    uint32_t candidate = dos::baseSegment;
    for (const auto& [segment, size] : dos::blocks) {
        if (segment - candidate >= paragraphs) break;
        candidate = segment + size;
    }
    if (candidate + paragraphs > dos::baseSegment + dos::arenaParagraphs) return DosResult{0, dos::error::NotEnoughMemory};
    dos::blocks[candidate] = paragraphs;
    return DosResult{candidate, 0};
}

uint16_t DosFree(uint16_t segment) {
    auto block = dos::blocks.find(segment);
    if (block == dos::blocks.end()) return dos::error::InvalidBlock;
    dos::blocks.erase(block);
    return 0;
}

uint8_t* DosSegmentPointer(uint16_t segment) {
    if (segment < dos::baseSegment || segment >= dos::baseSegment + dos::arenaParagraphs) return nullptr;
    return dos::arena.get() + static_cast<size_t>(segment - dos::baseSegment) * 16;
}

}  // namespace pc
