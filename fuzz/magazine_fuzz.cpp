// The reader's data file on any bytes: the start-up checks (present, ending
// in a SAUCE record) and the section reader for every article's key, each
// section read to its end. Lines must stay within 255 characters, the
// reader must end every section and close the file.
#include <cstdint>
#include <cstdlib>

#include "fuzz/fuzz_machine.h"
#include "reader/article_table.h"
#include "reader/data_file.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::StartMachine("magazine");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::WriteInput("FENK-04.DAT", data, size);
    if (!reader::FileExists(reader::kDataFileName)) std::abort();
    reader::HasSauceRecord(reader::kDataFileName);
    for (const reader::ArticleSection& article : reader::ArticleSections) {
        reader::OpenSection(article.Key);
        reader::LineText line;
        std::size_t lines = 0;
        while (reader::NextArticleLine(line)) {
            if (line.length > reader::kMaxLineLength) std::abort();
            // Every line takes at least one byte of the file, its end included.
            if (++lines > size) std::abort();
        }
        reader::CloseSection();
    }
    return 0;
}
