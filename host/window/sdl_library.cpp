/*
 * Looks up the SDL functions in the shared library and keeps them in one table for the whole
 * process.
 */
#include "host/window/sdl_library.h"

#include "host/common/shared_library.h"

namespace host {
namespace {

SharedLibrary handle;
SdlLibrary library;
bool loaded = false;

}  // namespace

bool LoadSdl(std::string& error) {
    if (loaded) return true;
    if (!handle.Open("libSDL2-2.0.so.0", "SDL", error)) return false;
    // Copied to the shared table only once every lookup has succeeded, so a failure leaves that
    // table null.
    SdlLibrary found;
#define PEMBRIX_SDL_LOOKUP(name) \
    if (!handle.Find(found.name, #name, error)) {     \
        handle.Close();                               \
        return false;                                 \
    }
    PEMBRIX_SDL_FUNCTIONS(PEMBRIX_SDL_LOOKUP)
#undef PEMBRIX_SDL_LOOKUP
    library = found;
    loaded = true;
    return true;
}

const SdlLibrary& Sdl() { return library; }

}  // namespace host
