// A pack read whole, as the web page takes one: the directory read, then
// every member unpacked in the archive's order, each judged alone by the
// pack reader (host/packs/pack_reader.h). The page's worker runs it on a
// dropped pack; the page's test runs the same code natively on the same
// pack, so that the page's listing and reasons are checked against the
// native reader's.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/packs/pack_reader.h"

namespace host {

// Lower than the native reader's where memory is concerned: the members
// live in the tab's memory (twice, as they pass from the worker to the
// program), and the page reads a pack's members in order, so a compressed
// tar's stream is seldom read again. The rest are the native reader's.
inline constexpr PackLimits kPagePackLimits = [] {
    PackLimits limits;
    limits.memberBytes = uint64_t{128} << 20;
    limits.totalBytes = uint64_t{256} << 20;
    limits.keptBytes = uint64_t{64} << 20;
    return limits;
}();

struct WholePack {
    // A member shown: a folder (no bytes) or a file whose data read whole.
    std::function<void(const PackMember& member, const std::vector<uint8_t>& bytes)> member;
    // Before member index of count is read, with the bytes unpacked so far.
    std::function<void(size_t index, size_t count, uint64_t unpacked)> progress;
};

// False with a message when the file is no pack this program reads;
// otherwise every member goes to the handlers, and leftOut holds the
// members left out, those of the directory first, then those whose data
// could not be read.
bool UnpackWhole(const std::string& path, const PackLimits& limits, const WholePack& handlers,
                 std::vector<LeftOutMember>& leftOut, std::string& error);

}  // namespace host
