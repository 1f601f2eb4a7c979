// tar packs, plain or compressed (gzip, bzip2, xz, lzip, zstd), read by
// libarchive's tar reader over a stream of our own:
// - a plain tar is its file: the listing skips from header to header, and a
//   member is read from its place in the file, checked by its size (tar
//   keeps no check sum of data);
// - a compressed tar is one stream whose only check (gzip's CRC-32 and
//   size, checked by zlib; bzip2's, xz's, lzip's and zstd's, checked by
//   their libraries in libarchive's filters) covers every member at once.
//   The listing unpacks it once, to its very end, and a member is shown only
//   when that check has passed. The stream is kept in memory as it goes
//   (while it fits PackLimits::keptBytes), so that every member is read
//   from there; a larger one is listed again with each member's CRC-32
//   taken on the way, and a member is read by unpacking the stream again,
//   going on from the last member read when it lies behind it, and must
//   match its CRC-32.
// Unpacking stops once the stream passes the ratio of the whole pack.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>

#include "host/packs/archive_library.h"
#include "host/packs/pack_libarchive.h"
#include "host/packs/archive_calls.h"

namespace host::pack_detail {
namespace {

constexpr size_t kChunk = 256 * 1024;

const char* FilterName(TarFilter filter) {
    switch (filter) {
        case TarFilter::None: return "tar";
        case TarFilter::Gzip: return "gzip";
        case TarFilter::Bzip2: return "bzip2";
        case TarFilter::Xz: return "xz";
        case TarFilter::Lzip: return "lzip";
        case TarFilter::Zstd: return "zstd";
    }
    return "tar";
}

// The tar's bytes as they come out of the file or its compression, up to
// a budget.
class Stream {
public:
    Stream(int descriptor, uint64_t fileSize, TarFilter filter, uint64_t budget, uint32_t ratio)
        : descriptor_(descriptor), fileSize_(fileSize), filter_(filter), budget_(budget), ratio_(ratio) {}
    ~Stream() { Stop(); }
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    // From the start (a compressed stream: a plain tar is read as its file);
    // false with Error() when it cannot begin.
    bool Start();
    // The next bytes (the block stays valid until the next call); 0 at the
    // stream's clean end, -1 on damage, with Error().
    la_ssize_t Next(const void** block);
    const std::string& Error() const { return error_; }
    bool Ended() const { return ended_; }

private:
    la_ssize_t NextGzip(const void** block);
    la_ssize_t NextFiltered(const void** block);
    void Stop();
    bool Fill();

    int descriptor_;
    uint64_t fileSize_;
    TarFilter filter_;
    uint64_t budget_;
    uint32_t ratio_;
    uint64_t produced_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool finished_ = false;  // the last gzip member's end
    std::string error_;
    // Plain and gzip: the file read from here.
    uint64_t position_ = 0;
    std::vector<uint8_t> in_ = std::vector<uint8_t>(kChunk);
    std::vector<uint8_t> out_;
    z_stream zlib_{};
    bool zlibOpen_ = false;
    // The other compressions: libarchive's filter under its raw format.
    FileSource source_;
    struct archive* raw_ = nullptr;
};

void Stream::Stop() {
    if (zlibOpen_) inflateEnd(&zlib_);
    zlibOpen_ = false;
    if (raw_ != nullptr) archive_read_free(raw_);
    raw_ = nullptr;
}

bool Stream::Start() {
    Stop();
    produced_ = 0;
    ended_ = false;
    failed_ = false;
    finished_ = false;
    error_.clear();
    position_ = 0;
    if (filter_ == TarFilter::None) return true;
    if (filter_ == TarFilter::Gzip) {
        zlib_ = z_stream{};
        if (inflateInit2(&zlib_, 16 + MAX_WBITS) != Z_OK) {
            error_ = "there is no memory to unpack it";
            return false;
        }
        zlibOpen_ = true;
        out_.resize(kChunk);
        return true;
    }
    raw_ = archive_read_new();
    if (raw_ == nullptr) {
        error_ = "there is no memory to unpack it";
        return false;
    }
    int supported = ARCHIVE_FATAL;
    switch (filter_) {
        case TarFilter::Bzip2: supported = archive_read_support_filter_bzip2(raw_); break;
        case TarFilter::Xz: supported = archive_read_support_filter_xz(raw_); break;
        case TarFilter::Lzip: supported = archive_read_support_filter_lzip(raw_); break;
        case TarFilter::Zstd: supported = archive_read_support_filter_zstd(raw_); break;
        default: break;
    }
    // A warning here means libarchive would run an outside program for it.
    if (supported != ARCHIVE_OK) {
        error_ = std::string("this libarchive cannot unpack ") + FilterName(filter_) + " itself";
        Stop();
        return false;
    }
    archive_read_support_format_raw(raw_);
    source_.descriptor = descriptor_;
    source_.size = fileSize_;
    source_.position = 0;
    archive_read_set_read_callback(raw_, FileRead);
    archive_read_set_callback_data(raw_, &source_);
    struct archive_entry* header = nullptr;
    if (archive_read_open1(raw_) != ARCHIVE_OK || archive_read_next_header(raw_, &header) != ARCHIVE_OK ||
        archive_filter_count(raw_) < 2) {
        error_ = ErrorText(raw_, "it is not what its first bytes say");
        Stop();
        return false;
    }
    return true;
}

bool Stream::Fill() {
    const size_t size = static_cast<size_t>(std::min<uint64_t>(in_.size(), fileSize_ - std::min(position_, fileSize_)));
    for (;;) {
        const ssize_t got = pread(descriptor_, in_.data(), size, static_cast<off_t>(position_));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error_ = std::string("it cannot be read: ") + std::strerror(errno);
            return false;
        }
        position_ += static_cast<uint64_t>(got);
        zlib_.next_in = in_.data();
        zlib_.avail_in = static_cast<uInt>(got);
        return true;
    }
}

la_ssize_t Stream::NextGzip(const void** block) {
    if (failed_) return -1;
    if (finished_) return 0;
    zlib_.next_out = out_.data();
    zlib_.avail_out = static_cast<uInt>(out_.size());
    while (zlib_.avail_out == out_.size()) {
        if (zlib_.avail_in == 0) {
            if (!Fill()) return -1;
            if (zlib_.avail_in == 0) {
                error_ = "its gzip stream is cut short";
                return -1;
            }
        }
        const int status = inflate(&zlib_, Z_NO_FLUSH);
        if (status == Z_STREAM_END) {
            // Another gzip member may follow; anything else ends the stream.
            if (zlib_.avail_in == 0 && !Fill()) return -1;
            if (zlib_.avail_in >= 2 && zlib_.next_in[0] == 0x1F && zlib_.next_in[1] == 0x8B) {
                inflateReset(&zlib_);
                continue;
            }
            finished_ = true;
            break;
        }
        if (status != Z_OK && status != Z_BUF_ERROR) {
            error_ = std::string("its gzip stream is damaged (") + (zlib_.msg ? zlib_.msg : "it does not inflate") + ")";
            // What came before the damage is handed on; the damage is told
            // with the next bytes asked for.
            failed_ = true;
            break;
        }
    }
    if (zlib_.avail_out == out_.size()) return failed_ ? -1 : 0;
    *block = out_.data();
    return static_cast<la_ssize_t>(out_.size() - zlib_.avail_out);
}

la_ssize_t Stream::NextFiltered(const void** block) {
    size_t size = 0;
    la_int64_t offset = 0;
    const int status = archive_read_data_block(raw_, block, &size, &offset);
    if (status == ARCHIVE_EOF) return 0;
    if (status != ARCHIVE_OK) {
        error_ = std::string("its ") + FilterName(filter_) + " stream is damaged (" +
                 ErrorText(raw_, "it cannot be unpacked") + ")";
        return -1;
    }
    return static_cast<la_ssize_t>(size);
}

la_ssize_t Stream::Next(const void** block) {
    if (ended_) return 0;
    const la_ssize_t got = filter_ == TarFilter::Gzip ? NextGzip(block) : NextFiltered(block);
    if (got < 0) return -1;
    if (got == 0) {
        ended_ = true;
        return 0;
    }
    produced_ += static_cast<uint64_t>(got);
    if (produced_ > budget_) {
        error_ = "it unpacks to more than " + std::to_string(ratio_) + " times its size";
        return -1;
    }
    return got;
}

// The stream kept in memory, in pieces of a fixed size so that it never
// needs room for itself twice.
class KeptStream {
public:
    static constexpr size_t kPiece = size_t{1} << 20;
    void Append(const uint8_t* data, size_t size) {
        while (size > 0) {
            if (size_ % kPiece == 0) pieces_.push_back(std::make_unique<uint8_t[]>(kPiece));
            const size_t part = static_cast<size_t>(std::min<uint64_t>(size, kPiece - size_ % kPiece));
            std::memcpy(pieces_.back().get() + size_ % kPiece, data, part);
            size_ += part;
            data += part;
            size -= part;
        }
    }
    uint64_t Size() const { return size_; }
    bool CopyTo(uint64_t offset, uint64_t size, Sink& sink) const {
        while (size > 0) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(size, kPiece - offset % kPiece));
            if (!sink.Append(pieces_[static_cast<size_t>(offset / kPiece)].get() + offset % kPiece, part)) return false;
            offset += part;
            size -= part;
        }
        return true;
    }
    void Clear() {
        pieces_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<uint8_t[]>> pieces_;
    uint64_t size_ = 0;
};

class TarPack final : public PackBase {
public:
    TarPack(int descriptor, uint64_t fileSize, TarFilter filter, const PackLimits& limits)
        : PackBase(limits, fileSize),
          descriptor_(descriptor),
          fileSize_(fileSize),
          filter_(filter),
          stream_(descriptor, fileSize, filter, PackBudget(limits, fileSize), limits.ratio) {}
    ~TarPack() override {
        Close();
        if (descriptor_ >= 0) close(descriptor_);
    }
    void Disown() { descriptor_ = -1; }

    bool List(std::string& error);

protected:
    bool ReadData(uint64_t slot, uint64_t claimedSize, Sink& sink, std::string& reason) override;

private:
    struct Entry {
        RawEntry raw;
        uint64_t offset = 0;  // of its data in the tar's bytes
        uint32_t crc = 0;
    };
    enum class Mode { Plain, Kept, Streamed };

    static la_ssize_t StreamRead(struct archive*, void* data, const void** block);
    bool Reopen(std::string& error);
    void Close() {
        if (reader_ != nullptr) archive_read_free(reader_);
        reader_ = nullptr;
    }
    // One pass over the headers; false when the pass has to be made again
    // without keeping the stream.
    bool Pass(std::vector<Entry>& entries, std::string& note, std::string& error);

    int descriptor_;
    uint64_t fileSize_;
    TarFilter filter_;
    Mode mode_ = Mode::Plain;
    Stream stream_;
    FileSource file_;
    KeptStream kept_;
    bool keeping_ = false;
    bool overflowed_ = false;
    struct archive* reader_ = nullptr;
    std::vector<Entry> entries_;
    EntryCursor cursor_;
    std::mutex reading_;
};

la_ssize_t TarPack::StreamRead(struct archive*, void* data, const void** block) {
    auto& pack = *static_cast<TarPack*>(data);
    const la_ssize_t got = pack.stream_.Next(block);
    if (got > 0 && pack.keeping_) {
        if (pack.kept_.Size() + static_cast<uint64_t>(got) > pack.limits_.keptBytes) {
            pack.keeping_ = false;
            pack.overflowed_ = true;
            pack.kept_.Clear();
        } else {
            pack.kept_.Append(static_cast<const uint8_t*>(*block), static_cast<size_t>(got));
        }
    }
    return got < 0 ? ARCHIVE_FATAL : got;
}

bool TarPack::Reopen(std::string& error) {
    Close();
    cursor_ = {};
    reader_ = archive_read_new();
    if (reader_ == nullptr) {
        error = "there is no memory to read it";
        return false;
    }
    archive_read_support_format_tar(reader_);
    if (mode_ == Mode::Plain) {
        file_.descriptor = descriptor_;
        file_.size = fileSize_;
        file_.position = 0;
        archive_read_set_read_callback(reader_, FileRead);
        archive_read_set_seek_callback(reader_, FileSeek);
        archive_read_set_skip_callback(reader_, FileSkip);
        archive_read_set_callback_data(reader_, &file_);
    } else {
        if (!stream_.Start()) {
            error = stream_.Error();
            Close();
            return false;
        }
        archive_read_set_read_callback(reader_, StreamRead);
        archive_read_set_callback_data(reader_, this);
    }
    if (archive_read_open1(reader_) != ARCHIVE_OK) {
        error = mode_ != Mode::Plain && !stream_.Error().empty() ? stream_.Error()
                                                                 : ErrorText(reader_, "it holds no tar archive");
        Close();
        return false;
    }
    return true;
}

bool TarPack::Pass(std::vector<Entry>& entries, std::string& note, std::string& error) {
    entries.clear();
    kept_.Clear();
    keeping_ = mode_ == Mode::Kept;
    overflowed_ = false;
    if (!Reopen(error)) return true;
    for (uint64_t count = 0;; ++count) {
        struct archive_entry* header = nullptr;
        const int status = archive_read_next_header(reader_, &header);
        if (overflowed_) return false;
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK && status != ARCHIVE_WARN) {
            const std::string text = ErrorText(reader_, "it cannot be read on");
            if (!stream_.Error().empty() && !entries.empty())
                note = "the archive cannot be checked: " + stream_.Error();
            else if (!stream_.Error().empty())
                error = stream_.Error();
            else if (entries.empty())
                error = filter_ == TarFilter::None ? text : "it is compressed with " + std::string(FilterName(filter_)) +
                                                                ", but what it holds is no tar archive";
            else
                note = "the archive is damaged or cut short after " + std::to_string(count) +
                       " members; the rest are missing (" + text + ")";
            Close();
            return true;
        }
        Entry entry;
        entry.raw = EntryOfHeader(reader_, header, status, count);
        entry.offset = static_cast<uint64_t>(archive_filter_bytes(reader_, 0));
        if (mode_ == Mode::Streamed && !entry.raw.directory && !entry.raw.link && !entry.raw.special) {
            uLong crc = crc32(0, nullptr, 0);
            for (;;) {
                const void* block = nullptr;
                size_t size = 0;
                la_int64_t offset = 0;
                const int got = archive_read_data_block(reader_, &block, &size, &offset);
                if (got == ARCHIVE_EOF) break;
                if (got != ARCHIVE_OK) {
                    entry.raw.unreadable = "its data is damaged (" + ErrorText(reader_, "it cannot be unpacked") + ")";
                    break;
                }
                crc = Crc32(static_cast<const uint8_t*>(block), size, static_cast<uint32_t>(crc));
            }
            entry.crc = static_cast<uint32_t>(crc);
        }
        entries.push_back(std::move(entry));
        if (entries.size() > limits_.members) break;
    }
    // The stream's check comes at its very end, past the tar's last block.
    if (mode_ != Mode::Plain) {
        const void* block = nullptr;
        la_ssize_t got = 0;
        while ((got = StreamRead(reader_, this, &block)) > 0) {
        }
        if (overflowed_) return false;
        if (note.empty() && (got < 0 || !stream_.Ended()))
            note = "the archive cannot be checked: " + (stream_.Error().empty() ? "its stream is cut short" : stream_.Error());
    }
    Close();
    return true;
}

bool TarPack::List(std::string& error) {
    Utf8Locale utf8;
    mode_ = filter_ == TarFilter::None ? Mode::Plain : limits_.keptBytes > 0 ? Mode::Kept : Mode::Streamed;
    std::vector<Entry> entries;
    std::string note;
    if (!Pass(entries, note, error)) {
        // Too large to keep: once more, taking each member's check sum.
        mode_ = Mode::Streamed;
        note.clear();
        Pass(entries, note, error);
    }
    keeping_ = false;
    if (!error.empty()) return false;
    // Without the stream's check nothing of a compressed tar is shown.
    const bool unchecked = mode_ != Mode::Plain && !note.empty();
    if (!note.empty()) NoteArchive(note);
    entries_.reserve(entries.size());
    for (Entry& entry : entries) {
        if (unchecked && entry.raw.unreadable.empty() && !entry.raw.directory)
            entry.raw.unreadable = "its data cannot be checked, as the archive's stream is damaged";
        entries_.push_back(entry);
        if (!Add(entry.raw)) break;
    }
    return true;
}

bool TarPack::ReadData(uint64_t slot, uint64_t claimedSize, Sink& sink, std::string& reason) {
    std::lock_guard<std::mutex> lock(reading_);
    if (slot >= entries_.size()) {
        reason = "there is no such member";
        return false;
    }
    const Entry& entry = entries_[slot];
    sink.SetClaimed(claimedSize);
    if (mode_ == Mode::Kept) {
        if (entry.offset + claimedSize > kept_.Size()) {
            reason = "its data is cut short";
            return false;
        }
        return kept_.CopyTo(entry.offset, claimedSize, sink);
    }
    if (mode_ == Mode::Plain) {
        if (entry.offset > fileSize_ || claimedSize > fileSize_ - entry.offset) {
            reason = "its data is cut short";
            return false;
        }
        std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kChunk, std::max<uint64_t>(claimedSize, 1))));
        for (uint64_t done = 0; done < claimedSize;) {
            const size_t size = static_cast<size_t>(std::min<uint64_t>(buffer.size(), claimedSize - done));
            const ssize_t got = pread(descriptor_, buffer.data(), size, static_cast<off_t>(entry.offset + done));
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                reason = "its data is cut short";
                return false;
            }
            if (!sink.Append(buffer.data(), static_cast<size_t>(got))) return false;
            done += static_cast<uint64_t>(got);
        }
        return true;
    }
    Utf8Locale utf8;
    const auto wanted = static_cast<int64_t>(slot);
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
    for (;;) {
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        const int status = archive_read_data_block(reader_, &block, &size, &offset);
        if (status == ARCHIVE_EOF) break;
        if (status != ARCHIVE_OK) {
            reason = "its data is damaged (" + ErrorText(reader_, "it cannot be unpacked") + ")";
            Close();
            return false;
        }
        if (!sink.Append(block, size)) {
            Close();
            return false;
        }
    }
    if (sink.Produced() != claimedSize) {
        reason = "its data is damaged (it unpacks to " + std::to_string(sink.Produced()) + " bytes, not " +
                 std::to_string(claimedSize) + ")";
        return false;
    }
    if (Crc32(sink.Bytes().data(), sink.Bytes().size()) != entry.crc) {
        reason = "its data is damaged (it is not what it was when the archive was checked)";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Pack> OpenTar(int descriptor, uint64_t fileSize, TarFilter filter, const PackLimits& limits,
                              std::string& error) {
    if (!LoadArchive(error)) {
        error = "reading tar needs libarchive, which " + error;
        return nullptr;
    }
    auto pack = std::make_unique<TarPack>(descriptor, fileSize, filter, limits);
    if (!pack->List(error)) {
        pack->Disown();
        error = "not a readable tar archive (" + error + ")";
        return nullptr;
    }
    return pack;
}

}  // namespace host::pack_detail
