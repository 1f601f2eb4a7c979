/*
 * Opens libzip at run time and resolves its functions into one shared table, whose pointers stay
 * null until LoadZip succeeds.
 */
#include "host/packs/zip_library.h"

#include "host/common/shared_library.h"

namespace host {
namespace {

SharedLibrary handle;
ZipLibrary library;
bool loaded = false;

}  // namespace

bool LoadZip(std::string& error) {
    if (loaded) return true;
    if (!handle.Open("libzip.so.4", "libzip", error)) return false;
    // Filled aside, so a failed lookup leaves the shared table untouched and a later call starts
    // over.
    ZipLibrary found;
#define PEMBRIX_ZIP_LOOKUP(name) \
    if (!handle.Find(found.name, #name, error)) {     \
        handle.Close();                               \
        return false;                                 \
    }
    PEMBRIX_ZIP_FUNCTIONS(PEMBRIX_ZIP_LOOKUP)
#undef PEMBRIX_ZIP_LOOKUP
    library = found;
    loaded = true;
    return true;
}

const ZipLibrary& Zip() { return library; }

}  // namespace host
