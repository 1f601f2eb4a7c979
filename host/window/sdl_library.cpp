#include "host/window/sdl_library.h"

#include <dlfcn.h>

namespace host {
namespace {

SdlLibrary library;
bool loaded = false;

}  // namespace

bool LoadSdl(std::string& error) {
    if (loaded) return true;
    void* handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        error = std::string("cannot load SDL: ") + dlerror();
        return false;
    }
    SdlLibrary found;
    bool complete = true;
#define PEMBRIX_SDL_LOOKUP(name)                                                        \
    found.name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name));           \
    if (found.name == nullptr) {                                                        \
        error = "cannot load SDL: it has no " #name;                                    \
        complete = false;                                                               \
    }
    PEMBRIX_SDL_FUNCTIONS(PEMBRIX_SDL_LOOKUP)
#undef PEMBRIX_SDL_LOOKUP
    if (!complete) {
        dlclose(handle);
        return false;
    }
    library = found;
    loaded = true;
    return true;
}

const SdlLibrary& Sdl() { return library; }

}  // namespace host
