// The collection export's readings of a piece on any bytes: its SAUCE record
// and comment block read into the index line, and the bytes taken as a name
// made safe to create. The line must be valid UTF-8 with no raw control
// character; the name one component with no "/", no control character,
// never "", "." or "..", and at most 255 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "host/common/utf8.h"
#include "px/export/collection_record.h"

namespace {

bool IsValidUtf8(const std::string& text) {
    for (std::size_t i = 0; i < text.size();) {
        const int length = host::Utf8SequenceLength(static_cast<unsigned char>(text[i]));
        if (length == 0 || i + static_cast<std::size_t>(length) > text.size()) return false;
        const std::string_view sequence(text.data() + i, static_cast<std::size_t>(length));
        if (host::DecodeUtf8(sequence) == U'\uFFFD' && sequence != "\xEF\xBF\xBD") return false;
        i += static_cast<std::size_t>(length);
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::vector<uint8_t> bytes(data, data + size);
    px::PieceRecord record;
    record.source = std::string(reinterpret_cast<const char*>(data), size);
    record.member = record.source;
    record.done = size % 2 == 0;
    record.size = size;
    record.sauce = px::ReadSauceFields(bytes);
    const std::string line = px::IndexLine(record);
    if (!IsValidUtf8(line)) std::abort();
    for (const char c : line) {
        if (static_cast<unsigned char>(c) < 0x20) std::abort();
    }

    const std::string name = px::SafeComponent(record.source);
    if (name.empty() || name == "." || name == ".." || name.size() > 255 || !IsValidUtf8(name)) std::abort();
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F) std::abort();
    }
    return 0;
}
