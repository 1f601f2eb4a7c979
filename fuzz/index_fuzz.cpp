// The collection export's index lines read back from any bytes (an index or
// a journal cut short, damaged, or another program's): a line that reads
// is written again as the same line once read, so that a run keeps what
// the last one said, byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "px/export/collection_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    px::PieceRecord record;
    if (!px::ReadIndexLine(bytes, record)) return 0;
    const std::string line = px::IndexLine(record);
    px::PieceRecord again;
    if (!px::ReadIndexLine(line, again)) std::abort();
    if (px::IndexLine(again) != line) std::abort();
    if (px::PieceIdentity(again.source, again.member) != px::PieceIdentity(record.source, record.member)) std::abort();
    return 0;
}
