/*
 * Loads libarchive at the first call and keeps one table of its functions for the whole process.
 * Once loaded, further LoadArchive calls return at once, and Archive hands out the table without
 * taking the lock.
 */
#include "host/packs/archive_library.h"

#include <mutex>

#include "host/common/shared_library.h"

namespace host {
namespace {

SharedLibrary handle;
ArchiveLibrary library;
bool loaded = false;
std::mutex loading;

}  // namespace

bool LoadArchive(std::string& error) {
    // Members of one pack may be read on several threads.
    std::lock_guard<std::mutex> lock(loading);
    if (loaded) return true;
    if (!handle.Open("libarchive.so.13", "libarchive", error)) return false;
    // Filled aside first, so that a missing function leaves the shared table untouched and a later
    // call can try again.
    ArchiveLibrary found;
#define PEMBRIX_ARCHIVE_LOOKUP(name) \
    if (!handle.Find(found.name, #name, error)) { \
        handle.Close();                           \
        return false;                             \
    }
    PEMBRIX_ARCHIVE_FUNCTIONS(PEMBRIX_ARCHIVE_LOOKUP)
#undef PEMBRIX_ARCHIVE_LOOKUP
    library = found;
    loaded = true;
    return true;
}

const ArchiveLibrary& Archive() { return library; }

}  // namespace host
