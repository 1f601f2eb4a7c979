/*
 * Keeps one dlopen handle: Open loads only while there is none, Symbol looks names up in it, and
 * Close clears it so that Open can load again.
 */
#include "host/common/shared_library.h"

#include <dlfcn.h>

namespace host {

bool SharedLibrary::Open(const char* soname, const char* label, std::string& error) {
    label_ = label;
    if (handle_ != nullptr) return true;
    // RTLD_NOW makes unresolved functions fail here, not when first called.
    handle_ = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) error = "cannot load " + label_ + ": " + dlerror();
    return handle_ != nullptr;
}

void SharedLibrary::Close() {
    if (handle_ != nullptr) dlclose(handle_);
    handle_ = nullptr;
}

void* SharedLibrary::Symbol(const char* name) const { return handle_ != nullptr ? dlsym(handle_, name) : nullptr; }

}  // namespace host
