// The web page's reading of a pack, run natively: what the page's worker
// gives for the pack, as JSON, for the page's test to set beside the page.
//   pack_listing PACK
// {"members":[{"name":...,"directory":...,"modified":MS,"size":N},...],
//  "leftOut":[{"name":...,"reason":...,"archive":...},...]}, or {"error":...}
#include <cstdio>
#include <string>
#include <vector>

#include "host/web/packs/pack_listing.h"

namespace {

std::string Quoted(const std::string& text) {
    std::string out = "\"";
    // Unsigned, since where char is signed a byte from 80h up would be negative and pass for a
    // control code below 0x20.
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            // Holds the six characters of an escape and the terminating null.
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            out += escape;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: pack_listing PACK\n");
        return 2;
    }
    std::string members;
    host::WholePack handlers;
    handlers.member = [&](const host::PackMember& member, const std::vector<uint8_t>& bytes) {
        // An entry is never empty, so only the first finds the string empty and goes without a
        // comma.
        if (!members.empty()) members += ",";
        members += "{\"name\":" + Quoted(member.path) + ",\"directory\":" + (member.directory ? "true" : "false") +
                   ",\"modified\":" + std::to_string(member.modified * 1000) +
                   ",\"size\":" + std::to_string(bytes.size()) + "}";
    };
    std::vector<host::LeftOutMember> leftOut;
    std::string error;
    // A pack that fails to unpack is still a result: the error replaces the members gathered so
    // far, and the exit code stays 0.
    if (!host::UnpackWhole(argv[1], host::kPagePackLimits, handlers, leftOut, error)) {
        std::printf("{\"error\":%s}\n", Quoted(error).c_str());
        return 0;
    }
    std::string notes;
    for (const host::LeftOutMember& note : leftOut) {
        if (!notes.empty()) notes += ",";
        notes += "{\"name\":" + Quoted(note.name) + ",\"reason\":" + Quoted(note.reason) +
                 ",\"archive\":" + (note.archive ? "true" : "false") + "}";
    }
    std::printf("{\"members\":[%s],\"leftOut\":[%s]}\n", members.c_str(), notes.c_str());
    return 0;
}
