// What the readers on libarchive share (LHA, RAR, 7z and ISO 9660 in
// pack_libarchive.cpp, tar in pack_tar.cpp): the pack's file as libarchive
// reads it, names in UTF-8, and one reading of an entry's header and of the
// warnings that come with it. Included after libarchive's headers.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/packs/pack_internal.h"

namespace host::pack_detail {

// The pack's file as libarchive reads it, through our own descriptor.
struct FileSource {
    int descriptor = -1;
    uint64_t size = 0;
    uint64_t position = 0;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(256 * 1024);
};
la_ssize_t FileRead(struct archive*, void* data, const void** block);
la_int64_t FileSeek(struct archive*, void* data, la_int64_t offset, int whence);
la_int64_t FileSkip(struct archive*, void* data, la_int64_t request);

// libarchive gives names in the thread's locale: UTF-8 while it works,
// whatever the program's locale is. A name it cannot convert comes as its
// bytes, which are read as code page 437 when they are no UTF-8.
class Utf8Locale {
public:
    Utf8Locale();
    ~Utf8Locale();
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

private:
    locale_t previous_ = nullptr;
};

std::string ErrorText(struct archive* reader, const char* otherwise);

// Where a reader that reads the pack from its start stands: the entry whose
// header it read last (-1: none yet), and whether that entry's data was read.
struct EntryCursor {
    int64_t at = -1;
    bool dataRead = false;
    // Whether entry `wanted` lies behind it, so that the reader starts again.
    bool Behind(int64_t wanted) const { return at > wanted || (at == wanted && dataRead); }
};

// Reads headers on to entry `wanted` (not behind the cursor), whose data is
// then read next. A 7z entry's data is read through rather than skipped: a
// solid 7z's reader loses its place otherwise. False, with the reason, when
// the pack is damaged before it.
bool StepToEntry(struct archive* reader, EntryCursor& cursor, int64_t wanted, std::string& reason);

// The entry as the rules judge it. A header read with a warning (status
// ARCHIVE_WARN) is trusted only when the warning is about a name that could
// not be converted; any other makes the member unreadable, with the warning
// as its reason.
RawEntry EntryOfHeader(struct archive* reader, struct archive_entry* header, int status, uint64_t slot);

}  // namespace host::pack_detail
