// The decoders that the native reader runs as programs of their own
// (host/packs/pack_decoders.cpp): the page starts no process, so its worker
// runs the same programs compiled to WebAssembly, a fresh instance for each
// run, with the same options, on a memory file of their own (page/packs.js:
// Module.pembrixDecode). What a decoder writes comes back here and goes
// through the sink, which stops at the limits as natively; the worker stops
// a decoder whose time is up while it writes (one that writes nothing keeps
// the worker until it ends, or the page ends the worker).
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "host/packs/pack_internal.h"

// Runs the decoder (its program's name; its options, one a line) on the
// archive: the number of bytes it wrote, at most room + 1 of them (one
// more than the sink takes tells it that a limit is passed), kept in the
// worker until taken. Taking them gives the decoder's exit status: 0 when
// it unpacked the archive; 124 when its time was up; 127 when the page has
// no such decoder or could not load it; any other when it failed or was
// stopped at the limit.
EM_JS(double, web_decode, (const char* program, const char* options, const uint8_t* archive, double size,
                           double room, double seconds), {
    return Module.pembrixDecode(UTF8ToString(program), UTF8ToString(options).split("\n"),
                                HEAPU8.subarray(archive, archive + size), room + 1, seconds);
});
EM_JS(int, web_decoded, (uint8_t* into), { return Module.pembrixDecoded(HEAPU8, into); });

namespace host::pack_detail {

bool RunDecoder(const Decoder& decoder, const std::vector<uint8_t>& archive, uint32_t seconds, Sink& sink,
                std::string& reason) {
    std::string options;
    for (const char* option : decoder.options) options += (options.empty() ? "" : "\n") + std::string(option);
    const double room = static_cast<double>(std::min<uint64_t>(sink.Room(), uint64_t{1} << 52));
    std::vector<uint8_t> bytes(static_cast<size_t>(web_decode(decoder.program, options.c_str(), archive.data(),
                                                              static_cast<double>(archive.size()), room, seconds)));
    const int status = web_decoded(bytes.data());
    if (status == 127) {
        reason = "needs " + std::string(decoder.name) + ", which the page could not load";
        return false;
    }
    if (!sink.Append(bytes.data(), bytes.size())) return false;
    if (status == 124) {
        reason = "it takes " + std::string(decoder.name) + " more than " + std::to_string(seconds) +
                 " seconds to unpack";
        return false;
    }
    if (status != 0) {
        reason = "its data is damaged (" + std::string(decoder.name) + " could not unpack it)";
        return false;
    }
    return true;
}

}  // namespace host::pack_detail
