// LHA, RAR, 7z and ISO 9660 packs through libarchive, which reads an
// archive front to back: the directory is the list of headers met on one
// pass, and a member is read by a reader that stays where the last read
// left it, opened afresh only to go back.
#include <locale.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "host/packs/archive_library.h"
#include "host/packs/pack_libarchive.h"
#include "host/packs/rar_check.h"
#include "host/packs/archive_calls.h"

namespace host::pack_detail {
namespace {

constexpr size_t kChunk = 256 * 1024;

// The entry's date and time as the archive shows them in local time.
int64_t LocalSeconds(time_t stamp) {
    // localtime_r returns null when the year does not fit its field; such an entry gets 0 in place
    // of a time.
    struct tm fields {};
    if (localtime_r(&stamp, &fields) == nullptr) return 0;
    // tm_year counts from 1900 and tm_mon from 0, so fields of 95 and 11 go on as 1995 and 12.
    return CivilSeconds(fields.tm_year + 1900, fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min,
                        fields.tm_sec);
}

// The warnings that leave an entry as good as any: a name, a link's target
// or an owner's name kept as bytes.
bool NameWarning(const std::string& text) {
    // The phrases are looked for anywhere in the text, since libarchive may put the name or the
    // character set around them.
    for (const char* about : {"Pathname cannot be converted", "Linkname cannot be converted",
                              "link cannot be converted", "can't be converted from"})
        if (text.find(about) != std::string::npos) return true;
    return false;
}

// Of use only once a header has been read, as libarchive settles the format then. The mask drops
// the bits that tell variants of one format apart.
bool IsRar(struct archive* reader) {
    const int format = archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK;
    return format == ARCHIVE_FORMAT_RAR || format == ARCHIVE_FORMAT_RAR_V5;
}

}  // namespace

// Reads at the position kept in the source, so the descriptor's own offset is neither used nor
// moved. The block handed over is the source's buffer and holds good until the next call
// overwrites it. A return of 0 tells libarchive that the file has ended.
la_ssize_t FileRead(struct archive*, void* data, const void** block) {
    auto& source = *static_cast<FileSource*>(data);
    for (;;) {
        const ssize_t got = pread(source.descriptor, source.buffer.data(), source.buffer.size(),
                                  static_cast<off_t>(source.position));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return -1;
        source.position += static_cast<uint64_t>(got);
        *block = source.buffer.data();
        return got;
    }
}

// SEEK_SET needs no step of its own, as the offset is then the target. In a file of 1000 bytes,
// SEEK_END with -22 gives 978, and a target of 5000 is held at 1000. A target before the start
// fails and leaves the position as it was.
la_int64_t FileSeek(struct archive*, void* data, la_int64_t offset, int whence) {
    auto& source = *static_cast<FileSource*>(data);
    const auto size = static_cast<la_int64_t>(source.size);
    la_int64_t to = offset;
    if (whence == SEEK_CUR) to += static_cast<la_int64_t>(source.position);
    if (whence == SEEK_END) to += size;
    if (to < 0) return ARCHIVE_FATAL;
    source.position = static_cast<uint64_t>(std::min(to, size));
    return static_cast<la_int64_t>(source.position);
}

la_int64_t FileSkip(struct archive*, void* data, la_int64_t request) {
    auto& source = *static_cast<FileSource*>(data);
    if (request <= 0) return 0;
    // FileRead is not bounded by the noted size, so a file that has grown can leave the position
    // beyond it; the inner min keeps this unsigned subtraction from wrapping. With size 1000,
    // position 900 and a request of 300, 100 bytes are skipped and 100 is returned.
    const uint64_t left = source.size - std::min(source.position, source.size);
    const uint64_t skipped = std::min<uint64_t>(left, static_cast<uint64_t>(request));
    source.position += skipped;
    return static_cast<la_int64_t>(skipped);
}

Utf8Locale::Utf8Locale() {
    // Made once and kept for the life of the program, since any thread may have it in use. When it
    // cannot be made, previous_ stays null and the thread's locale is left alone on both ends.
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    if (utf8 != nullptr) previous_ = uselocale(utf8);
}

// uselocale acts on the calling thread alone, so the object must end on the thread that made it.
Utf8Locale::~Utf8Locale() {
    if (previous_ != nullptr) uselocale(previous_);
}

std::string ErrorText(struct archive* reader, const char* otherwise) {
    const char* text = archive_error_string(reader);
    return text != nullptr ? text : otherwise;
}

// The cursor starts at -1, so reaching entry 2 on a fresh reader takes three headers. Both
// ReadData and this loop count headers as List did, which is what makes a slot a valid target
// here.
bool StepToEntry(struct archive* reader, EntryCursor& cursor, int64_t wanted, std::string& reason) {
    std::vector<uint8_t> scratch;
    while (cursor.at < wanted) {
        // The format is known once the first header is read.
        if (cursor.at >= 0 && !cursor.dataRead &&
            (archive_format(reader) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_7ZIP) {
            scratch.resize(kChunk);
            for (la_ssize_t got; (got = archive_read_data(reader, scratch.data(), scratch.size())) != 0;) {
                if (got < 0) {
                    reason = "the archive is damaged before it (" + ErrorText(reader, "it cannot be read on") + ")";
                    return false;
                }
            }
        }
        struct archive_entry* header = nullptr;
        const int status = archive_read_next_header(reader, &header);
        // The end of the archive counts as a failure here too: the wanted entry was not reached.
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            reason = "the archive is damaged before it (" + ErrorText(reader, "it cannot be read on") + ")";
            return false;
        }
        ++cursor.at;
        cursor.dataRead = false;
    }
    // Set before the caller has read a byte. A second request for the same entry then counts as
    // behind the cursor and starts a new reader, rather than reading on from the middle or the end
    // of the data.
    cursor.dataRead = true;
    return true;
}

RawEntry EntryOfHeader(struct archive* reader, struct archive_entry* header, int status, uint64_t slot) {
    RawEntry raw;
    if (const char* name = archive_entry_pathname(header))
        raw.name = name;
    else if (const char* utf8 = archive_entry_pathname_utf8(header))
        raw.name = utf8;
    raw.coding = NameCoding::Utf8;
    const auto type = archive_entry_filetype(header);
    raw.directory = type == AE_IFDIR;
    // A hard link may carry the type of a regular file, so the type alone would not show it.
    raw.link = type == AE_IFLNK || archive_entry_hardlink(header) != nullptr || archive_entry_symlink(header) != nullptr;
    raw.special = !raw.directory && !raw.link && type != AE_IFREG;
    raw.encrypted = archive_entry_is_encrypted(header) != 0;
    // An unknown size becomes 0, the same as an empty file's; LibarchivePack keeps sized_ to tell
    // the two apart.
    raw.size = (!raw.directory && archive_entry_size_is_set(header)) ? static_cast<uint64_t>(archive_entry_size(header)) : 0;
    raw.modified = LocalSeconds(archive_entry_mtime(header));
    raw.slot = slot;
    if (status == ARCHIVE_WARN) {
        const std::string text = ErrorText(reader, "a warning without words");
        if (text.starts_with("Unsupported"))
            raw.unreadable = "it is packed with a method this program cannot unpack (" + text + ")";
        else if (!NameWarning(text))
            raw.unreadable = "its header is damaged (" + text + ")";
    }
    // Tested last, so that for a sparse file this reason replaces one set by a warning.
    if (!raw.directory && !raw.link && archive_entry_sparse_count(header) > 0)
        raw.unreadable = "it is stored as a sparse file, which this program does not unpack";
    return raw;
}

namespace {

// List runs once, before the pack is handed out, and fills the tables by slot; ReadData then
// serves members from a single reader that it keeps between calls. The pack owns the descriptor
// and closes it unless Disown was called.
class LibarchivePack final : public PackBase {
public:
    LibarchivePack(int descriptor, uint64_t size, const PackLimits& limits) : PackBase(limits, size) {
        source_.descriptor = descriptor;
        source_.size = size;
    }
    ~LibarchivePack() override {
        Close();
        if (source_.descriptor >= 0) close(source_.descriptor);
    }
    void Disown() { source_.descriptor = -1; }

    // Reads every header; false with a message when libarchive knows no
    // format in the file.
    bool List(std::string& error);

protected:
    bool ReadData(uint64_t slot, uint64_t claimedSize, Sink& sink, std::string& reason) override;

private:
    bool Reopen(std::string& error);
    // Setting the pointer to null lets this be called twice, and tells ReadData that it must open
    // a new reader.
    void Close() {
        if (reader_ != nullptr) archive_read_free(reader_);
        reader_ = nullptr;
    }

    // libarchive holds this member's address while a reader is open.
    FileSource source_;
    struct archive* reader_ = nullptr;
    EntryCursor cursor_;
    // By slot: whether the header stated a size, and so whether ReadData can hold the unpacked
    // length against it.
    std::vector<bool> sized_;
    // RAR's own checks, by slot: libarchive checks a stored member's data
    // nowhere.
    std::vector<RarCheck> rarChecks_;
    // Held for the whole of a read, since reader_, cursor_ and the position in source_ move
    // together.
    std::mutex reading_;
};

bool LibarchivePack::Reopen(std::string& error) {
    Close();
    cursor_ = {};
    // A new reader expects the first byte of the file; the old position would start it in the
    // middle.
    source_.position = 0;
    reader_ = archive_read_new();
    if (reader_ == nullptr) {
        error = "there is no memory to read it";
        return false;
    }
    // Formats alone are enabled and no decompression filter, so an archive wrapped in gzip, for
    // one, is not recognised.
    archive_read_support_format_7zip(reader_);
    archive_read_support_format_iso9660(reader_);
    archive_read_support_format_lha(reader_);
    archive_read_support_format_rar(reader_);
    archive_read_support_format_rar5(reader_);
    archive_read_set_read_callback(reader_, FileRead);
    archive_read_set_seek_callback(reader_, FileSeek);
    archive_read_set_skip_callback(reader_, FileSkip);
    archive_read_set_callback_data(reader_, &source_);
    if (archive_read_open1(reader_) != ARCHIVE_OK) {
        // The text belongs to the reader, so it is copied out before Close frees it.
        error = ErrorText(reader_, "no format is known in it");
        Close();
        return false;
    }
    return true;
}

bool LibarchivePack::List(std::string& error) {
    Utf8Locale utf8;
    if (!Reopen(error)) return false;
    for (uint64_t count = 0;; ++count) {
        struct archive_entry* header = nullptr;
        const int status = archive_read_next_header(reader_, &header);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            // Failure on the first header with no format settled means this is not an archive
            // known here. Any later failure keeps the members listed so far, adds a note and still
            // counts as success.
            if (count == 0 && archive_format(reader_) == 0) {
                error = ErrorText(reader_, "no format is known in it");
                return false;
            }
            const std::string text = ErrorText(reader_, "it cannot be read on");
            if (archive_read_has_encrypted_entries(reader_) > 0 || text.find("encrypted") != std::string::npos)
                NoteArchive("the archive's directory is encrypted; its members cannot be listed");
            else
                NoteArchive("the archive is damaged or cut short after " + std::to_string(count) +
                            " members; the rest are missing (" + text + ")");
            break;
        }
        RawEntry raw = EntryOfHeader(reader_, header, status, count);
        sized_.push_back(!raw.directory && archive_entry_size_is_set(header));
        if (IsRar(reader_)) {
            RarCheck check;
            if (!raw.directory && !raw.link && !raw.special && !raw.encrypted) {
                const bool rar5 = (archive_format(reader_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_RAR_V5;
                check = FindRarCheck(source_.descriptor, source_.size,
                                     static_cast<uint64_t>(archive_read_header_position(reader_)), rar5);
                // A check found with another size than the header's may belong to something else,
                // so the member is refused instead of being tested against it.
                if (!check.found || check.size != raw.size)
                    raw.unreadable = "its check sum cannot be found in the archive";
            }
            // Grown to the slot rather than appended to, so the index stays the slot. For other
            // formats the table stays empty, and ReadData's bounds test passes over it.
            rarChecks_.resize(count + 1);
            rarChecks_[count] = check;
        }
        if (!Add(raw)) break;
    }
    // The reader is spent; the first read opens it again.
    Close();
    return true;
}

bool LibarchivePack::ReadData(uint64_t slot, uint64_t claimedSize, Sink& sink, std::string& reason) {
    std::lock_guard<std::mutex> lock(reading_);
    Utf8Locale utf8;
    const auto wanted = static_cast<int64_t>(slot);
    // After slot 2, a call for slot 5 reads on through headers 3 to 5, while one for slot 2 or
    // lower reopens the file and walks from the start.
    if (reader_ == nullptr || cursor_.Behind(wanted)) {
        if (!Reopen(reason)) {
            reason = "the archive cannot be read again (" + reason + ")";
            return false;
        }
    }
    if (!StepToEntry(reader_, cursor_, wanted, reason)) {
        Close();
        return false;
    }
    // Filter -1 is the one nearest the file, so this counts bytes taken from the archive itself.
    // If it stands at 10000 here and at 14096 after a chunk, the member has used 4096 packed bytes
    // so far; the count passed on is at least 1.
    const la_int64_t start = archive_filter_bytes(reader_, -1);
    // A 7z member's packed bytes are its folder's, shared in a solid pack:
    // not a size of its own.
    const bool ownPackedSize = (archive_format(reader_) & ARCHIVE_FORMAT_BASE_MASK) != ARCHIVE_FORMAT_7ZIP;
    std::vector<uint8_t> out(kChunk);
    for (;;) {
        const la_ssize_t got = archive_read_data(reader_, out.data(), out.size());
        if (got < 0) {
            reason = "its data is damaged (" + ErrorText(reader_, "it cannot be unpacked") + ")";
            Close();
            return false;
        }
        if (got == 0) break;
        if (ownPackedSize)
            sink.SetPacked(static_cast<uint64_t>(std::max<la_int64_t>(archive_filter_bytes(reader_, -1) - start, 1)));
        if (!sink.Append(out.data(), static_cast<size_t>(got))) {
            // Part way through a member, the reader is of no more use.
            Close();
            return false;
        }
    }
    // A stream can end early without an error from libarchive, so the length is compared as well.
    // The reader stays open on this failure and the next, as the member was read to its end.
    if (slot < sized_.size() && sized_[slot] && sink.Produced() != claimedSize) {
        reason = "its data is damaged (it unpacks to " + std::to_string(sink.Produced()) + " bytes, not " +
                 std::to_string(claimedSize) + ")";
        return false;
    }
    if (slot < rarChecks_.size() && !RarBytesMatch(rarChecks_[slot], sink.Bytes())) {
        reason = "its data is damaged (its check sum does not match)";
        return false;
    }
    return true;
}

}  // namespace

// On success the pack takes over the descriptor; on null it is still the caller's to close.
std::unique_ptr<Pack> OpenWithLibarchive(int descriptor, uint64_t fileSize, const PackLimits& limits,
                                         std::string& error) {
    if (!LoadArchive(error)) return nullptr;
    auto pack = std::make_unique<LibarchivePack>(descriptor, fileSize, limits);
    if (!pack->List(error)) {
        // Must come before the return, where the pack's destructor would otherwise close the
        // caller's descriptor.
        pack->Disown();
        return nullptr;
    }
    return pack;
}

}  // namespace host::pack_detail
