// The page's pack reader, in its worker (page/packs.js): reads a pack
// whole with the native reader and hands every member, the members left
// out and the progress to the worker's script (Module.pembrixPack).
#include <emscripten.h>

#include <string>
#include <vector>

#include "host/web/packs/pack_listing.h"

EM_JS(void, web_pack_member, (const char* path, int directory, double modified, const uint8_t* bytes, double size), {
    Module.pembrixPack.member(UTF8ToString(path), directory !== 0, modified, HEAPU8.slice(bytes, bytes + size));
});
EM_JS(void, web_pack_left_out, (const char* name, const char* reason, int archive), {
    Module.pembrixPack.leftOut(UTF8ToString(name), UTF8ToString(reason), archive !== 0);
});
EM_JS(void, web_pack_progress, (double index, double count, double unpacked), {
    Module.pembrixPack.progress(index, count, unpacked);
});
EM_JS(void, web_pack_failed, (const char* message), { Module.pembrixPack.failed(UTF8ToString(message)); });

// Reads the pack at path (the worker mounts the dropped file there); 1 when
// it was read, 0 when it is no pack this program reads.
extern "C" EMSCRIPTEN_KEEPALIVE int pembrix_unpack(const char* path) {
    host::WholePack handlers;
    handlers.member = [](const host::PackMember& member, const std::vector<uint8_t>& bytes) {
        web_pack_member(member.path.c_str(), member.directory, static_cast<double>(member.modified), bytes.data(),
                        static_cast<double>(bytes.size()));
    };
    handlers.progress = [](size_t index, size_t count, uint64_t unpacked) {
        web_pack_progress(static_cast<double>(index), static_cast<double>(count), static_cast<double>(unpacked));
    };
    std::vector<host::LeftOutMember> leftOut;
    std::string error;
    if (!host::UnpackWhole(path, host::kPagePackLimits, handlers, leftOut, error)) {
        web_pack_failed(error.c_str());
        return 0;
    }
    for (const host::LeftOutMember& note : leftOut)
        web_pack_left_out(note.name.c_str(), note.reason.c_str(), note.archive);
    return 1;
}
