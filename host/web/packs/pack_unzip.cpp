// The ZIP members that natively go to Info-ZIP's unzip in a process of its
// own (PKZIP 1.x's Shrink, Reduce and Implode, Deflate64): the page starts
// no process, so its worker runs the same unzip compiled to WebAssembly, a
// fresh instance for each run, as "unzip -p -qq" on a memory file of its
// own (page/packs.js: Module.pembrixDecode). What it writes comes back here
// and goes through the sink, which stops at the limits as natively.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "host/packs/pack_internal.h"

// Runs the decoder (its program's name; its options, one a line) on the
// archive: the number of bytes it wrote, at most room + 1 of them (one
// more than the sink takes tells it that a limit is passed), kept in the
// worker until taken; taking them gives the decoder's exit status (not 0:
// it failed, or stopped at the limit; 127: the page has no such decoder,
// or could not load it).
EM_JS(double, web_decode, (const char* program, const char* options, const uint8_t* archive, double size, double room), {
    return Module.pembrixDecode(UTF8ToString(program), UTF8ToString(options).split("\n"),
                                HEAPU8.subarray(archive, archive + size), room + 1);
});
EM_JS(int, web_decoded, (uint8_t* into), { return Module.pembrixDecoded(HEAPU8, into); });

namespace host::pack_detail {

bool UnzipInMemory(const std::vector<uint8_t>& archive, Sink& sink, std::string& reason) {
    const double room = static_cast<double>(std::min<uint64_t>(sink.Room(), uint64_t{1} << 52));
    // -p: the data to standard output as it is; -qq: nothing else.
    std::vector<uint8_t> bytes(static_cast<size_t>(
        web_decode("unzip", "-p\n-qq", archive.data(), static_cast<double>(archive.size()), room)));
    const int status = web_decoded(bytes.data());
    if (status == 127) {
        reason = "needs Info-ZIP's unzip, which the page could not load";
        return false;
    }
    if (!sink.Append(bytes.data(), bytes.size())) return false;
    if (status != 0) {
        reason = "its data is damaged (unzip could not unpack it)";
        return false;
    }
    return true;
}

}  // namespace host::pack_detail
