/*
 * Opens a pack and passes its members in order to the caller's handlers through one reused buffer,
 * then reports those left out.
 */
#include "host/web/packs/pack_listing.h"

#include <memory>

namespace host {

bool UnpackWhole(const std::string& path, const PackLimits& limits, const WholePack& handlers,
                 std::vector<LeftOutMember>& leftOut, std::string& error) {
    std::unique_ptr<Pack> pack = Pack::Open(path, error, limits);
    if (!pack) return false;
    const std::vector<PackMember>& members = pack->Members();
    std::vector<uint8_t> bytes;
    uint64_t unpacked = 0;
    for (size_t i = 0; i < members.size(); ++i) {
        if (handlers.progress) handlers.progress(i, members.size(), unpacked);
        bytes.clear();
        if (!members[i].directory) {
            std::string reason;
            // An unreadable member is skipped without ending the run or adding to unpacked.
            if (!pack->Read(i, bytes, reason)) continue;
            unpacked += bytes.size();
        }
        handlers.member(members[i], bytes);
    }
    // Taken after the loop, so that members whose reads failed are included.
    leftOut = pack->LeftOut();
    return true;
}

}  // namespace host
