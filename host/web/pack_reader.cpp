// Art packs in the web build: the page has no libarchive nor helper
// programs, so a pack given as a drive is refused with a message; the page
// reads dropped packs itself.
#include "host/packs/pack_reader.h"

namespace host {

std::unique_ptr<Pack> Pack::Open(const std::string&, std::string& error, const PackLimits&) {
    error = "packs are not read as drives here; drop the pack on the page";
    return nullptr;
}

bool IsPackFile(const std::string&) { return false; }

std::vector<std::string> LeftOutNotes(const std::vector<LeftOutMember>&, bool) { return {}; }

}  // namespace host
