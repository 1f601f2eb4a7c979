// Whether a dropped file is a pack, by the native reader's rules
// (host/packs/pack_kind.cpp): its first bytes, else its name. Its own small
// module (kind.js, kind.wasm), which the page loads when files are first
// given, so that loose files never load the pack reader.
#include <emscripten.h>

#include <string_view>

#include "host/packs/pack_internal.h"

// head: the file's first bytes (up to 4096), iso: its 5 bytes at 0x8001
// (none for a shorter file); 1 when it is a pack, refused kinds included.
extern "C" EMSCRIPTEN_KEEPALIVE int pembrix_is_pack(const char* head, int headSize, const char* iso, int isoSize,
                                                    const char* name) {
    using host::pack_detail::PackKind;
    if (host::pack_detail::KindOfContent(std::string_view(head, headSize), std::string_view(iso, isoSize)).kind !=
        PackKind::None)
        return 1;
    return host::pack_detail::KindOfName(name).kind != PackKind::None ? 1 : 0;
}
