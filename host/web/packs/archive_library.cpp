// libarchive in the page's pack reader: linked into its WebAssembly (built
// from Debian's source by scripts/web-libraries), so there is nothing to
// load; the reader calls it through the same table as natively.
#include "host/packs/archive_library.h"

namespace host {
namespace {

const ArchiveLibrary library = [] {
    ArchiveLibrary linked;
#define PEMBRIX_ARCHIVE_LINKED(name) linked.name = &::name;
    PEMBRIX_ARCHIVE_FUNCTIONS(PEMBRIX_ARCHIVE_LINKED)
#undef PEMBRIX_ARCHIVE_LINKED
    return linked;
}();

}  // namespace

bool LoadArchive(std::string&) { return true; }

const ArchiveLibrary& Archive() { return library; }

}  // namespace host
