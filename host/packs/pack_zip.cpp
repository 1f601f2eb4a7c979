// ZIP packs: the central directory read here, at once and whole, so that
// listing a pack of thousands of members costs one read; a member's data
// read from its own offset when asked for. An archive whose directory is
// missing or damaged (one cut short) is walked through its local headers
// instead, up to the damage.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "host/packs/archive_library.h"
#include "host/packs/pack_internal.h"
#include "host/packs/archive_calls.h"

namespace host::pack_detail {
namespace {

// ZipPack turns the headers of an archive into ZipEntry records and reads members through them.
// ReadDirectory or, failing that, Walk hands its findings to AddEntry, which stores them in
// entries_ and offers them to the base class; the index in entries_ is the slot by which a
// member's data is asked for later. ReadData checks the limits, finds the data behind the local
// header and picks Copy, Inflate, Libarchive or Unzip by method, then compares size and check sum.
// The last two put the packed bytes into a small made-up archive first. Reads share the unzip
// batch, which batchLock_ guards.
constexpr uint32_t kLocalSignature = 0x04034b50;
constexpr uint32_t kCentralSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr size_t kChunk = 256 * 1024;
// A directory larger than this is no art pack's.
constexpr uint64_t kLongestDirectory = uint64_t{512} << 20;

// ZIP numbers are little-endian and may stand at odd offsets, so they are put together byte by
// byte: 50 4B 03 04 reads as 0x04034b50. The caller makes sure that the bytes are there.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p) { return Get16(p) | static_cast<uint32_t>(Get16(p + 2)) << 16; }
uint64_t Get64(const uint8_t* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

// Writes the low 16 bits, low byte first, and drops the rest: 0x12345 becomes 45 23.
void Put16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t value) {
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// One member as its header describes it, with Zip64 values already put in. The offset counts from
// the start of the file, after any shift for data in front of the archive.
struct ZipEntry {
    uint64_t local = 0;
    uint64_t packed = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
    uint16_t method = 0;
    uint16_t flags = 0;
    // Where the next member's header or the directory begins: its data must
    // end before.
    uint64_t limit = UINT64_MAX;
    // Shown as a member (not left out when the directory was read).
    bool shown = false;
};

// Members whose data would run into another member's, or into the
// directory, are the overlapping kind of bomb (one packed stream unpacked
// once for each of many members) or damage; either way none of them is
// read. A member's data runs at least from its local header over the
// header's 30 bytes, its name and its packed bytes; each member learns
// where the next one begins, for the exact check once its local header is
// read.
std::vector<std::string> JudgeOverlaps(std::vector<ZipEntry>& entries, const std::vector<size_t>& nameLengths,
                                       uint64_t directoryStart) {
    // The result runs parallel to entries; an empty string means that nothing was found against
    // that member. The lengths of local extra fields are not known here, so the ends worked out
    // below are the least possible ones.
    std::vector<std::string> reasons(entries.size());
    std::vector<size_t> order(entries.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    auto before = [&](size_t a, size_t b) { return entries[a].local < entries[b].local; };
    // The sort is stable, so members that give the same offset keep the directory's order. The
    // second of such a pair starts before the first one ends, and both are refused.
    if (!std::is_sorted(order.begin(), order.end(), before)) std::stable_sort(order.begin(), order.end(), before);
    // The sweep compares with the furthest end so far, not with the previous member's. If A covers
    // 0 to 1000, B 100 to 150 and C starts at 200, C is clear of B but still lies inside A, which
    // stays the holder.
    uint64_t furthest = 0;
    size_t holder = SIZE_MAX;
    for (size_t k = 0; k < order.size(); ++k) {
        ZipEntry& entry = entries[order[k]];
        const uint64_t end = entry.local + 30 + nameLengths[order[k]] + entry.packed;
        // The next member may claim an offset past the directory, hence the smaller of the two.
        // The last member in file order is bounded by the directory alone.
        entry.limit = k + 1 < order.size() ? std::min(entries[order[k + 1]].local, directoryStart) : directoryStart;
        if (holder != SIZE_MAX && entry.local < furthest) {
            reasons[order[k]] = "its data overlaps another member's";
            // Both sides of an overlap are refused, as nothing here tells which of them is the
            // genuine one.
            if (reasons[holder].empty()) reasons[holder] = reasons[order[k]];
        }
        if (reasons[order[k]].empty() && (end > directoryStart || entry.local >= directoryStart))
            reasons[order[k]] = "its data overlaps the archive's directory";
        if (holder == SIZE_MAX || end > furthest) {
            furthest = end;
            holder = order[k];
        }
    }
    return reasons;
}

// The sizes and offset that a Zip64 extra field holds for those of the
// fixed fields that are all ones.
void ApplyZip64(const uint8_t* extra, size_t length, ZipEntry& entry, bool central) {
    // The values have no labels: they come in the order size, packed size, offset, and one is
    // present just for a fixed field that is all ones. So the calls to take must keep this order.
    // With size 0xFFFFFFFF and packed 500, the first eight bytes go to size and packed stays 500.
    for (size_t at = 0; at + 4 <= length;) {
        const uint16_t id = Get16(extra + at);
        const uint16_t size = Get16(extra + at + 2);
        if (at + 4 + size > length) return;
        if (id == 1) {
            const uint8_t* field = extra + at + 4;
            size_t left = size;
            auto take = [&](uint64_t& value) {
                // A field cut short leaves the value at 0xFFFFFFFF, and the checks made when the
                // member is read deal with it as a plain size or offset.
                if (value != 0xFFFFFFFF || left < 8) return;
                value = Get64(field);
                field += 8;
                left -= 8;
            };
            take(entry.size);
            take(entry.packed);
            // A local header has no offset field. In a walk, local is the position reached, which
            // must not be replaced even if it happens to be 0xFFFFFFFF.
            if (central) take(entry.local);
            return;
        }
        at += 4 + size;
    }
}

// The name of an Info-ZIP Unicode Path field, when it is there and was
// made for the name the header holds.
bool UnicodePath(const uint8_t* extra, size_t length, std::string_view name, std::string& path) {
    // The field holds a version byte, the CRC-32 of the header's name and then the UTF-8 name, so
    // a field of 14 bytes carries a name of 9. A tool that renames the member without knowing the
    // field leaves an old check sum behind, and the header's name is then kept. The path may be
    // overwritten even when the result is false, so callers pass a separate string.
    for (size_t at = 0; at + 4 <= length;) {
        const uint16_t id = Get16(extra + at);
        const uint16_t size = Get16(extra + at + 2);
        if (at + 4 + size > length) return false;
        if (id == 0x7075 && size >= 5 && extra[at + 4] == 1) {
            const uint32_t crc = Get32(extra + at + 5);
            const auto* bytes = reinterpret_cast<const Bytef*>(name.data());
            if (crc32(0, bytes, static_cast<uInt>(name.size())) != crc) return false;
            path.assign(reinterpret_cast<const char*>(extra + at + 9), size - 5);
            return IsValidUtf8(path) && !path.empty();
        }
        at += 4 + size;
    }
    return false;
}

const char* MethodName(uint16_t method) {
    switch (method) {
        case 1: return "Shrink";
        case 2: case 3: case 4: case 5: return "Reduce";
        case 6: return "Implode";
        case 9: return "Deflate64";
        default: return "its method";
    }
}

// These two sets, with 0 (stored) and 8 (Deflate), are the methods that AddEntry lets through and
// ReadData passes on. A method added here needs a decoder that takes it in both made-up archive
// forms or in the one it is sent to.
bool ByUnzip(uint16_t method) { return (method >= 1 && method <= 6) || method == 9; }
bool ByLibarchive(uint16_t method) {
    return method == 12 || method == 14 || method == 93 || method == 95 || method == 98;
}

// A one-member archive around a member's packed data, named "M", for the
// decompressors that read whole archives.
struct Wrapper {
    // The packed data itself is in neither part. It belongs between them and is read from the pack
    // as it is needed.
    std::vector<uint8_t> head, tail;
};

// Both sizes must fit in 32 bits, as no Zip64 field is written; Libarchive checks this before it
// calls.
Wrapper WrapMember(const ZipEntry& entry) {
    // Only the bits that tell how the data is packed stay; version 2.0 is
    // as much as unzip is told it needs.
    const uint16_t flags = entry.flags & 0x0006;
    const uint32_t packed = static_cast<uint32_t>(entry.packed), size = static_cast<uint32_t>(entry.size);
    // What the local and the central header share, from the flags to the
    // name's length: time 0:00 of 1 January 1980, a name of one byte.
    const auto putFields = [&](std::vector<uint8_t>& out) {
        Put16(out, flags);
        Put16(out, entry.method);
        Put16(out, 0);
        Put16(out, 0x21);
        Put32(out, entry.crc);
        Put32(out, packed);
        Put32(out, size);
        Put16(out, 1);
    };
    Wrapper wrapper;
    auto& head = wrapper.head;
    Put32(head, kLocalSignature);
    Put16(head, 20);
    putFields(head);
    Put16(head, 0);
    head.push_back('M');
    auto& tail = wrapper.tail;
    Put32(tail, kCentralSignature);
    Put16(tail, 20);
    Put16(tail, 20);
    putFields(tail);
    // Extra length, comment length, disk number and internal attributes are zero. The two 32-bit
    // zeros after them are the external attributes and the local header's offset, as the head
    // starts the archive.
    for (int i = 0; i < 4; ++i) Put16(tail, 0);
    Put32(tail, 0);
    Put32(tail, 0);
    tail.push_back('M');
    // Taken before the end record is appended, since that record must give the size of the
    // directory alone: 46 bytes and the one-byte name, so 47.
    const auto directorySize = static_cast<uint32_t>(tail.size());
    Put32(tail, kEndSignature);
    Put16(tail, 0);
    Put16(tail, 0);
    Put16(tail, 1);
    Put16(tail, 1);
    Put32(tail, directorySize);
    // The directory's offset counts the data that will stand between head and tail. The head is 31
    // bytes, so a member of 100 packed bytes puts the directory at 131.
    Put32(tail, static_cast<uint32_t>(head.size() + entry.packed));
    Put16(tail, 0);
    return wrapper;
}

// Members' packed data gathered into an archive in memory for unzip, named
// by their place in it ("0", "1", ...), unpacked in that order.
class MemoryZip {
public:
    // The packed bytes must be the member's whole data. Its offset is taken before anything is
    // appended to body_, and the directory record is built alongside, to be joined on by Finish.
    void Add(const ZipEntry& entry, const uint8_t* packed, size_t size) {
        const std::string name = std::to_string(count_++);
        const auto offset = static_cast<uint32_t>(body_.size());
        auto common = [&](std::vector<uint8_t>& out) {
            Put16(out, 20);
            // Dropping bit 3 matters: it would promise a data descriptor after the packed bytes,
            // while here the sizes and check sum stand in the header and the next member follows
            // at once.
            Put16(out, entry.flags & 0x0006);
            Put16(out, entry.method);
            Put16(out, 0);
            Put16(out, 0x21);
            Put32(out, entry.crc);
            Put32(out, static_cast<uint32_t>(size));
            Put32(out, static_cast<uint32_t>(entry.size));
            Put16(out, static_cast<uint32_t>(name.size()));
            Put16(out, 0);
        };
        Put32(body_, kLocalSignature);
        common(body_);
        body_.insert(body_.end(), name.begin(), name.end());
        body_.insert(body_.end(), packed, packed + size);
        Put32(directory_, kCentralSignature);
        // The central record has one field more at its front, the version that made it; from the
        // next field on it matches the local header as far as common writes it.
        Put16(directory_, 20);
        common(directory_);
        for (int i = 0; i < 3; ++i) Put16(directory_, 0);  // comment, disk, internal attributes
        Put32(directory_, 0);
        Put32(directory_, offset);
        directory_.insert(directory_.end(), name.begin(), name.end());
    }
    // Moves body_ out, so the object is spent afterwards. The directory's offset has to be noted
    // before the directory is appended.
    std::vector<uint8_t> Finish() {
        std::vector<uint8_t> archive = std::move(body_);
        const auto directoryAt = static_cast<uint32_t>(archive.size());
        archive.insert(archive.end(), directory_.begin(), directory_.end());
        Put32(archive, kEndSignature);
        Put16(archive, 0);
        Put16(archive, 0);
        Put16(archive, count_);
        Put16(archive, count_);
        Put32(archive, static_cast<uint32_t>(directory_.size()));
        Put32(archive, directoryAt);
        Put16(archive, 0);
        return archive;
    }

private:
    std::vector<uint8_t> body_, directory_;
    uint32_t count_ = 0;
};

// The wrapped member as libarchive reads it: the made-up header, the
// member's bytes in the pack, the made-up directory.
struct WrappedSource {
    int descriptor;
    uint64_t dataStart;
    const ZipEntry* entry;
    const Wrapper* wrapper;
    uint64_t position = 0;
    std::vector<uint8_t> buffer;

    uint64_t Size() const { return wrapper->head.size() + entry->packed + wrapper->tail.size(); }
};

// Hands out one region at a time and does not cross from one to the next in a single block. With
// 300000 packed bytes the blocks are 31, 262144, 37856 and 69 bytes, then 0 for the end. A block
// points into the wrapper or into source.buffer, so both must stay put until the next call.
la_ssize_t WrappedRead(struct archive*, void* data, const void** block) {
    auto& source = *static_cast<WrappedSource*>(data);
    const uint64_t headSize = source.wrapper->head.size();
    const uint64_t tailStart = headSize + source.entry->packed;
    if (source.position < headSize) {
        *block = source.wrapper->head.data() + source.position;
        const auto got = static_cast<la_ssize_t>(headSize - source.position);
        source.position = headSize;
        return got;
    }
    if (source.position < tailStart) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(kChunk, tailStart - source.position));
        source.buffer.resize(size);
        if (!ReadAt(source.descriptor, source.dataStart + source.position - headSize, source.buffer.data(), size))
            return -1;
        *block = source.buffer.data();
        source.position += size;
        return static_cast<la_ssize_t>(size);
    }
    const uint64_t end = source.Size();
    if (source.position >= end) return 0;
    *block = source.wrapper->tail.data() + (source.position - tailStart);
    const auto got = static_cast<la_ssize_t>(end - source.position);
    source.position = end;
    return got;
}

// The seekable ZIP reader looks for the end record first and so needs to jump to the back. With a
// size of 200, an offset of -22 from SEEK_END lands at 178, the start of the made-up end record.
// Positions past the end are pulled back to it, and negative ones are an error.
la_int64_t WrappedSeek(struct archive*, void* data, la_int64_t offset, int whence) {
    auto& source = *static_cast<WrappedSource*>(data);
    const auto size = static_cast<la_int64_t>(source.Size());
    la_int64_t to = offset;
    if (whence == SEEK_CUR) to += static_cast<la_int64_t>(source.position);
    if (whence == SEEK_END) to += size;
    if (to < 0) return ARCHIVE_FATAL;
    source.position = static_cast<uint64_t>(std::min(to, size));
    return static_cast<la_int64_t>(source.position);
}

class ZipPack final : public PackBase {
public:
    // Takes over the descriptor: the destructor closes it unless Disown was called first.
    ZipPack(int descriptor, uint64_t fileSize, const PackLimits& limits)
        : PackBase(limits, fileSize), descriptor_(descriptor), fileSize_(fileSize) {}
    ~ZipPack() override {
        if (descriptor_ >= 0) close(descriptor_);
    }
    // Leaves the file open, for the caller to try it as another format.
    void Disown() { descriptor_ = -1; }

    bool ReadDirectory(std::string& error);
    void Walk(const std::string& why);

protected:
    bool ReadData(uint64_t slot, uint64_t claimedSize, Sink& sink, std::string& reason) override;
    uint64_t PackedSize(uint64_t slot) const override { return entries_[slot].packed; }

private:
    bool AddEntry(const ZipEntry& zip, RawEntry& raw);
    bool Inflate(const ZipEntry& entry, uint64_t dataStart, Sink& sink, std::string& reason);
    bool Copy(const ZipEntry& entry, uint64_t dataStart, Sink& sink, std::string& reason);
    bool Libarchive(const ZipEntry& entry, uint64_t dataStart, Sink& sink, std::string& reason);
    bool Unzip(uint64_t slot, const ZipEntry& entry, uint64_t dataStart, Sink& sink, std::string& reason);
    bool FromBatch(uint64_t slot, Sink& sink);

    int descriptor_;
    uint64_t fileSize_;
    // Indexed by slot. Filled while the pack is opened, and read from then on, so no lock covers
    // it.
    std::vector<ZipEntry> entries_;
    std::mutex batchLock_;
    // Set by the first try, whether or not that works, so the batch is run at most once for a
    // pack.
    bool batched_ = false;
    // Unpacked members by slot, their check sums already matched. One is removed as it is handed
    // out.
    std::unordered_map<uint64_t, std::vector<uint8_t>> batch_;
};

// What every member shares, whichever header it came from.
bool ZipPack::AddEntry(const ZipEntry& zip, RawEntry& raw) {
    // Bit 0 marks an encrypted member, bit 6 strong encryption.
    if (zip.flags & 0x0041) raw.encrypted = true;
    if (!raw.directory && !raw.link && zip.method != 0 && zip.method != 8 && !ByUnzip(zip.method) &&
        !ByLibarchive(zip.method))
        raw.unreadable = "it is packed with a method this program cannot unpack (method " +
                         std::to_string(zip.method) + ")";
    // The slot is the index that the push_back below will fill, so it must be taken before it.
    raw.slot = entries_.size();
    raw.size = zip.size;
    entries_.push_back(zip);
    // Add can leave a member out and still ask for more, so its result does not tell whether this
    // one is listed; the growth of Members() does. FromBatch relies on shown to skip what nobody
    // can ask for.
    const size_t shownBefore = Members().size();
    const bool more = Add(raw);
    entries_.back().shown = Members().size() > shownBefore && !raw.directory;
    return more;
}

// False is returned just for faults found before a member is added, so the caller can start over
// with a walk. Damage further on becomes a note on the archive, and the members read up to there
// stand.
bool ZipPack::ReadDirectory(std::string& error) {
    // The end record, within the last 64 KB of comment.
    const uint64_t tailSize = std::min<uint64_t>(fileSize_, 22 + 65535);
    std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
    if (tailSize < 22 || !ReadAt(descriptor_, fileSize_ - tailSize, tail.data(), tail.size())) {
        error = "it is too short";
        return false;
    }
    // One past the last place where a 22-byte record fits, as the loop lowers it before the first
    // test: a tail of 100 bytes is tried from 78 down to 0.
    size_t end = tail.size() - 22 + 1;
    bool found = false;
    while (end-- > 0) {
        // The signature's bytes may also turn up inside a comment. Requiring the comment length to
        // fit in what follows weeds out such chance matches; bytes left over after the comment are
        // allowed.
        if (Get32(&tail[end]) == kEndSignature && end + 22 + Get16(&tail[end + 20]) <= tail.size()) {
            found = true;
            break;
        }
    }
    if (!found) {
        error = "its directory is missing";
        return false;
    }
    const uint64_t endAt = fileSize_ - tailSize + end;
    uint64_t count = Get16(&tail[end + 10]);
    uint64_t directorySize = Get32(&tail[end + 12]);
    uint64_t directoryAt = Get32(&tail[end + 16]);
    uint64_t directoryEnd = endAt;
    // A Zip64 archive has a 20-byte locator right before the end record, pointing to a record with
    // 64-bit values. If either cannot be read, the 32-bit values stay in force. The directory then
    // ends at the Zip64 record, not at the end record, which the shift below depends on.
    uint8_t locator[20];
    if (endAt >= 20 && ReadAt(descriptor_, endAt - 20, locator, 20) && Get32(locator) == kZip64LocatorSignature) {
        uint8_t record[56];
        const uint64_t recordAt = Get64(locator + 8);
        if (recordAt < endAt && ReadAt(descriptor_, recordAt, record, 56) && Get32(record) == kZip64EndSignature) {
            count = Get64(record + 32);
            directorySize = Get64(record + 40);
            directoryAt = Get64(record + 48);
            directoryEnd = recordAt;
        }
    }
    // Holding the size to directoryEnd keeps the subtraction that follows from wrapping round, and
    // the fixed bound limits what is allocated for the directory.
    if (directorySize > kLongestDirectory || directorySize > directoryEnd) {
        error = "its directory is damaged";
        return false;
    }
    // Data in front of the archive (a self-extracting one) shifts every
    // offset the directory gives.
    const uint64_t shift = directoryEnd - directorySize >= directoryAt ? directoryEnd - directorySize - directoryAt : 0;
    // For example, with the directory ending at 1100 and 200 bytes long it really starts at 900;
    // if the record says 800, shift is 100. If the record names a place after the computed start,
    // shift is 0 and the stated offset is used.
    std::vector<uint8_t> directory(static_cast<size_t>(directorySize));
    if (!ReadAt(descriptor_, directoryAt + shift, directory.data(), directory.size()) ||
        (count > 0 && (directory.size() < 4 || Get32(directory.data()) != kCentralSignature))) {
        error = "its directory is damaged";
        return false;
    }
    size_t at = 0;
    uint64_t read = 0;
    std::vector<ZipEntry> zips;
    std::vector<RawEntry> raws;
    std::vector<size_t> nameLengths;
    // A count the directory cannot hold is not believed.
    const auto expected = static_cast<size_t>(std::min<uint64_t>({count, directory.size() / 46, limits_.members + uint64_t{1}}));
    zips.reserve(expected);
    raws.reserve(expected);
    nameLengths.reserve(expected);
    entries_.reserve(expected);
    Expect(expected);
    // Goes on by signature, not by count, so a directory with more records than its end record
    // tells is still read. With a limit of 1000 members up to 1001 records are taken, so that Add
    // is offered the one over the limit.
    for (; at + 46 <= directory.size() && Get32(&directory[at]) == kCentralSignature && read <= limits_.members;
         ++read) {
        const uint8_t* h = &directory[at];
        const size_t nameLength = Get16(h + 28), extraLength = Get16(h + 30), commentLength = Get16(h + 32);
        if (at + 46 + nameLength + extraLength + commentLength > directory.size()) break;
        ZipEntry zip;
        zip.flags = Get16(h + 8);
        zip.method = Get16(h + 10);
        zip.crc = Get32(h + 16);
        zip.packed = Get32(h + 20);
        zip.size = Get32(h + 24);
        zip.local = Get32(h + 42);
        const uint8_t* extra = h + 46 + nameLength;
        ApplyZip64(extra, extraLength, zip, true);
        // Comes after ApplyZip64, which knows a missing offset by its being exactly 0xFFFFFFFF;
        // adding the shift earlier would hide that mark.
        zip.local += shift;
        RawEntry raw;
        raw.name.assign(reinterpret_cast<const char*>(h + 46), nameLength);
        raw.coding = (zip.flags & 0x0800) ? NameCoding::Utf8 : NameCoding::Cp437;
        std::string unicode;
        // The Unicode field is looked at just for names without the UTF-8 flag; a flagged name is
        // already in that coding.
        if (raw.coding == NameCoding::Cp437 && UnicodePath(extra, extraLength, raw.name, unicode)) {
            raw.name = unicode;
            raw.coding = NameCoding::Utf8;
        }
        // The high byte tells which system wrote the attributes: 3 is Unix and 19 is macOS, and
        // for these the upper 16 bits are a file mode. Attributes of 0x81A40000 give 0100644, a
        // regular file.
        const unsigned host = Get16(h + 4) >> 8;
        const uint32_t attributes = Get32(h + 38);
        const unsigned mode = attributes >> 16;
        const bool unix = host == 3 || host == 19;
        raw.directory = !raw.name.empty() && (raw.name.back() == '/' || raw.name.back() == '\\');
        if (unix && (mode & 0170000) == 0040000) raw.directory = true;
        // The DOS directory bit counts only for a member without data, so a file that has it set
        // by mistake is still shown as a file.
        if (!unix && (attributes & 0x10) && zip.size == 0) raw.directory = true;
        raw.link = unix && ((mode & 0170000) == 0120000);
        // Devices, pipes and sockets. A mode whose type bits are zero says nothing about the type
        // and is taken as a regular file.
        raw.special = unix && !raw.directory && !raw.link && (mode & 0170000) != 0 &&
                      (mode & 0170000) != 0100000;
        raw.modified = DosSeconds(Get16(h + 12), Get16(h + 14));
        if (raw.directory) zip.size = 0;
        at += 46 + nameLength + extraLength + commentLength;
        zips.push_back(zip);
        raws.push_back(std::move(raw));
        nameLengths.push_back(nameLength);
    }
    // Has to run before AddEntry, which copies the entries: the limits that ReadData checks are
    // filled in here. It also needs the whole list, as the members may stand in the file in
    // another order.
    const std::vector<std::string> overlaps = JudgeOverlaps(zips, nameLengths, directoryAt + shift);
    for (size_t i = 0; i < zips.size(); ++i) {
        if (!overlaps[i].empty()) raws[i].unreadable = overlaps[i];
        // Being told to stop is not a fault of the archive, so the note below about missing
        // members is passed over.
        if (!AddEntry(zips[i], raws[i])) return true;
    }
    if (read < count) {
        NoteArchive("the archive's directory is damaged after " + std::to_string(read) +
                    " members; the rest are missing");
    }
    return true;
}

// Members found from their local headers, front to back, up to the first
// damage.
void ZipPack::Walk(const std::string& why) {
    uint64_t at = 0;
    uint64_t found = 0;
    for (;;) {
        uint8_t h[30];
        // The file ends exactly where the next header would start, so the members are whole and
        // just the directory is gone. An end anywhere else counts as cut short.
        if (at == fileSize_) {
            NoteArchive(why + "; its " + std::to_string(found) + " members were found from their own headers");
            return;
        }
        if (at + 30 > fileSize_ || !ReadAt(descriptor_, at, h, 30)) {
            NoteArchive("the archive is cut short after " + std::to_string(found) + " members; the rest are missing");
            return;
        }
        const uint32_t signature = Get32(h);
        // The directory, or the end record of an archive without members, marks the regular end of
        // the local headers.
        if (signature == kCentralSignature || signature == kEndSignature) {
            NoteArchive(why + "; its " + std::to_string(found) + " members were found from their own headers");
            return;
        }
        if (signature != kLocalSignature) {
            NoteArchive("the archive is damaged after " + std::to_string(found) + " members; the rest are missing");
            return;
        }
        ZipEntry zip;
        zip.local = at;
        zip.flags = Get16(h + 6);
        zip.method = Get16(h + 8);
        zip.crc = Get32(h + 14);
        zip.packed = Get32(h + 18);
        zip.size = Get32(h + 22);
        const size_t nameLength = Get16(h + 26), extraLength = Get16(h + 28);
        std::vector<uint8_t> rest(nameLength + extraLength);
        if (!ReadAt(descriptor_, at + 30, rest.data(), rest.size())) {
            NoteArchive("the archive is cut short after " + std::to_string(found) + " members; the rest are missing");
            return;
        }
        ApplyZip64(rest.data() + nameLength, extraLength, zip, false);
        RawEntry raw;
        raw.name.assign(reinterpret_cast<const char*>(rest.data()), nameLength);
        const std::string printable = PrintableName(DecodeName(raw.name, NameCoding::Cp437));
        // With bit 3 the sizes come after the data, and the header may hold zeros. The next
        // header's place cannot then be worked out, so the walk has to stop before next is
        // computed.
        if (zip.flags & 0x0008) {
            NoteArchive("the archive's directory is missing and \"" + printable +
                        "\" does not give its size; the members from it on are missing");
            return;
        }
        // A member at 0 with a 5-byte name, no extra field and 100 packed bytes puts the next
        // header at 135.
        const uint64_t next = at + 30 + rest.size() + zip.packed;
        if (next > fileSize_) {
            NoteArchive("the archive is cut short in \"" + printable + "\"; the members after it are missing");
            return;
        }
        raw.coding = (zip.flags & 0x0800) ? NameCoding::Utf8 : NameCoding::Cp437;
        std::string unicode;
        if (raw.coding == NameCoding::Cp437 &&
            UnicodePath(rest.data() + nameLength, extraLength, raw.name, unicode)) {
            raw.name = unicode;
            raw.coding = NameCoding::Utf8;
        }
        raw.directory = !raw.name.empty() && (raw.name.back() == '/' || raw.name.back() == '\\');
        raw.modified = DosSeconds(Get16(h + 10), Get16(h + 12));
        if (raw.directory) zip.size = 0;
        // Here the next member is looked for exactly where this one's data ends, so members cannot
        // overlap and JudgeOverlaps is not needed.
        zip.limit = next;
        ++found;
        if (!AddEntry(zip, raw)) return;
        at = next;
    }
}

// In this and the other decoders, false with an empty reason means that the sink refused the data;
// the cause is then in sink.Reason().
bool ZipPack::Copy(const ZipEntry& entry, uint64_t dataStart, Sink& sink, std::string& reason) {
    if (entry.packed != entry.size) {
        reason = "its data is damaged (its sizes differ, but it is stored)";
        return false;
    }
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kChunk, entry.packed)));
    for (uint64_t done = 0; done < entry.packed;) {
        const size_t size = static_cast<size_t>(std::min<uint64_t>(kChunk, entry.packed - done));
        if (!ReadAt(descriptor_, dataStart + done, buffer.data(), size)) {
            reason = "its data cannot be read";
            return false;
        }
        if (!sink.Append(buffer.data(), size)) return false;
        done += size;
    }
    return true;
}

bool ZipPack::Inflate(const ZipEntry& entry, uint64_t dataStart, Sink& sink, std::string& reason) {
    z_stream stream{};
    // Negative window bits ask for raw Deflate data: a ZIP member has no zlib header or trailer
    // around it.
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) {
        reason = "there is no memory to unpack it";
        return false;
    }
    // The buffer has at least one byte even when packed is 0. Such a member then fails as ending
    // early, because even an empty Deflate stream takes some bytes.
    std::vector<uint8_t> in(static_cast<size_t>(std::min<uint64_t>(kChunk, std::max<uint64_t>(entry.packed, 1))));
    std::vector<uint8_t> out(kChunk);
    uint64_t consumed = 0;
    int status = Z_OK;
    bool ok = true;
    while (ok && status != Z_STREAM_END) {
        if (stream.avail_in == 0) {
            if (consumed == entry.packed) break;
            const size_t size = static_cast<size_t>(std::min<uint64_t>(in.size(), entry.packed - consumed));
            if (!ReadAt(descriptor_, dataStart + consumed, in.data(), size)) {
                reason = "its data cannot be read";
                ok = false;
                break;
            }
            consumed += size;
            stream.next_in = in.data();
            stream.avail_in = static_cast<uInt>(size);
        }
        stream.next_out = out.data();
        stream.avail_out = static_cast<uInt>(out.size());
        status = inflate(&stream, Z_NO_FLUSH);
        // Z_BUF_ERROR says that no progress was possible with the buffers given, not that the data
        // is bad, so it does not end the loop here.
        if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
            reason = "its data is damaged (" + std::string(stream.msg ? stream.msg : "it does not inflate") + ")";
            ok = false;
            break;
        }
        const size_t produced = out.size() - stream.avail_out;
        if (produced > 0 && !sink.Append(out.data(), produced)) ok = false;
        if (status == Z_BUF_ERROR && produced == 0 && stream.avail_in == 0 && consumed == entry.packed) break;
    }
    // The loop is left by break and not by return, so that zlib's state is freed on each way out.
    inflateEnd(&stream);
    if (ok && status != Z_STREAM_END) {
        reason = "its data is damaged (it ends early)";
        ok = false;
    }
    return ok;
}

bool ZipPack::Libarchive(const ZipEntry& entry, uint64_t dataStart, Sink& sink, std::string& reason) {
    if (!LoadArchive(reason)) {
        reason = "it is packed with a method that needs libarchive, which " + reason;
        return false;
    }
    // The made-up headers have 32-bit sizes, and 0xFFFFFFFF itself is the mark for a Zip64 value,
    // so it is refused as well.
    if (entry.packed >= 0xFFFFFFFF || entry.size >= 0xFFFFFFFF) {
        reason = "it unpacks to more than 4096 MB";
        return false;
    }
    const Wrapper wrapper = WrapMember(entry);
    // Holds pointers to entry and wrapper, and the reader holds one to source; the three must live
    // until archive_read_free.
    WrappedSource source{descriptor_, dataStart, &entry, &wrapper, 0, {}};
    struct archive* reader = archive_read_new();
    if (reader == nullptr) {
        reason = "there is no memory to unpack it";
        return false;
    }
    archive_read_support_format_zip_seekable(reader);
    archive_read_set_read_callback(reader, WrappedRead);
    archive_read_set_seek_callback(reader, WrappedSeek);
    archive_read_set_callback_data(reader, &source);
    struct archive_entry* header = nullptr;
    bool ok = archive_read_open1(reader) == ARCHIVE_OK && archive_read_next_header(reader, &header) == ARCHIVE_OK;
    std::vector<uint8_t> out(kChunk);
    while (ok) {
        const la_ssize_t got = archive_read_data(reader, out.data(), out.size());
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        sink.SetPacked(std::max<uint64_t>(entry.packed, 1));
        // A full sink ends the loop with ok still true, so that this is not reported as damage;
        // the return value below takes the sink's reason into account.
        if (!sink.Append(out.data(), static_cast<size_t>(got))) break;
    }
    if (!ok) {
        // The text belongs to the reader and must be copied before the reader is freed.
        const char* text = archive_error_string(reader);
        reason = "its data is damaged (" + std::string(text ? text : "libarchive cannot unpack it") + ")";
    }
    archive_read_free(reader);
    return ok && sink.Reason().empty();
}

// The first member that needs unzip has every other one of the pack (as
// many as a small budget holds) unpacked with it in one run, as starting
// unzip costs more than unpacking a piece of art; each is checked against
// its check sum and kept until it is asked for.
bool ZipPack::FromBatch(uint64_t slot, Sink& sink) {
    constexpr uint64_t kBatchBytes = uint64_t{16} << 20;
    // Held during the whole run, so another thread that needs unzip waits for this batch and then
    // finds its member there, where it would otherwise start a process of its own.
    std::lock_guard<std::mutex> lock(batchLock_);
    if (!batched_) {
        batched_ = true;
        std::vector<uint64_t> slots;
        MemoryZip archive;
        uint64_t packedTotal = 0, sizeTotal = 0;
        for (uint64_t other = 0; other < entries_.size(); ++other) {
            const ZipEntry& entry = entries_[other];
            // A member that does not fit is passed over and the search goes on: with 15 MB
            // gathered, one of 2 MB is skipped but a later one of 500 KB still gets in. So the
            // member asked for may itself be left out.
            if (!entry.shown || !ByUnzip(entry.method) || entry.size > limits_.memberBytes ||
                sizeTotal + entry.size > kBatchBytes || packedTotal + entry.packed > kBatchBytes)
                continue;
            uint8_t h[30];
            // Nothing is reported from here. A member skipped for a bad header gets its message
            // from ReadData when it is asked for.
            if (!ReadAt(descriptor_, entry.local, h, 30) || Get32(h) != kLocalSignature) continue;
            const uint64_t dataStart = entry.local + 30 + Get16(h + 26) + Get16(h + 28);
            std::vector<uint8_t> packed(static_cast<size_t>(entry.packed));
            if (dataStart + entry.packed > fileSize_ || !ReadAt(descriptor_, dataStart, packed.data(), packed.size()))
                continue;
            archive.Add(entry, packed.data(), packed.size());
            slots.push_back(other);
            packedTotal += entry.packed;
            sizeTotal += entry.size;
        }
        // A batch of one saves nothing, so Unzip runs that member by itself.
        if (slots.size() < 2) return false;
        // Bounded by the sizes claimed; whatever does not match them is
        // read again alone.
        PackLimits bound{sizeTotal, sizeTotal, limits_.members, 0};
        std::vector<uint8_t> all;
        Sink gathered(all, bound, sizeTotal, packedTotal);
        std::string ignored;
        // The outcome is ignored on purpose: whatever output arrived is judged piece by piece
        // below, and members before a failure can still be used.
        RunDecoder(kUnzip, archive.Finish(), limits_.decoderSeconds, gathered, ignored);
        // The output is the members end to end with nothing between them, cut by their claimed
        // sizes: 100, 50 and 70 bytes start at 0, 100 and 150. Once one does not match its check
        // sum, the starts of those after it are unknown, so the loop stops there.
        uint64_t at = 0;
        for (uint64_t other : slots) {
            const ZipEntry& entry = entries_[other];
            if (at + entry.size > all.size()) break;
            const uint8_t* start = all.data() + at;
            if (Crc32(start, static_cast<size_t>(entry.size)) != entry.crc) break;
            batch_.emplace(other, std::vector<uint8_t>(start, start + entry.size));
            at += entry.size;
        }
    }
    auto found = batch_.find(slot);
    if (found == batch_.end()) return false;
    sink.Append(found->second.data(), found->second.size());
    // Frees the memory. A second read of the same member finds nothing here and goes through unzip
    // alone.
    batch_.erase(found);
    return true;
}

bool ZipPack::Unzip(uint64_t slot, const ZipEntry& entry, uint64_t dataStart, Sink& sink, std::string& reason) {
    // The whole packed data goes to the helper's memory file.
    if (entry.packed > sink.Room() || entry.packed >= 0xFFFFFFFF) {
        reason = "it unpacks to more than " + Amount(sink.Room());
        return false;
    }
    // False from FromBatch is no error; the member is then unpacked on its own below.
    if (FromBatch(slot, sink)) return sink.Reason().empty();
    std::vector<uint8_t> packed(static_cast<size_t>(entry.packed));
    if (!ReadAt(descriptor_, dataStart, packed.data(), packed.size())) {
        reason = "its data cannot be read";
        return false;
    }
    MemoryZip archive;
    archive.Add(entry, packed.data(), packed.size());
    if (RunDecoder(kUnzip, archive.Finish(), limits_.decoderSeconds, sink, reason)) return true;
    // unzip ends with an error on a check sum that does not match; the
    // check that follows says so, and passes the data when it is whole.
    if (sink.Reason().empty() && sink.Produced() == entry.size && reason.starts_with("its data is damaged"))
        return true;
    if (reason.empty()) return false;
    // Turns a reason that starts with "needs " into a full sentence: for method 6 it begins "it is
    // packed with Implode, which needs".
    if (reason.starts_with("needs ")) reason = std::string("it is packed with ") + MethodName(entry.method) + ", which " + reason;
    return false;
}

// Limits come first, then the local header and the bounds of the data, then decoding, and size and
// check sum last, so a claim that can be refused from the headers costs no unpacking.
bool ZipPack::ReadData(uint64_t slot, uint64_t, Sink& sink, std::string& reason) {
    const ZipEntry& entry = entries_[slot];
    // A size the directory gives over a limit is refused before anything is
    // unpacked; the data is checked against it in any case.
    if (entry.size > sink.Room()) {
        reason = entry.size > limits_.memberBytes ? "it unpacks to more than " + Amount(limits_.memberBytes)
                                                  : "with the members read before it, the pack unpacks to more than " +
                                                        Amount(limits_.totalBytes);
        return false;
    }
    // Dividing avoids the overflow that ratio times packed could cause. With a ratio of 100 and
    // 20000 packed bytes, a size of 2000000 gives 19999 and passes; one byte more gives 20000 and
    // is refused. A ratio of 0 turns the check off, and members up to 1 MB are exempt.
    if (limits_.ratio != 0 && entry.size > (uint64_t{1} << 20) &&
        (entry.size - 1) / limits_.ratio >= std::max<uint64_t>(entry.packed, 1)) {
        reason = "it unpacks to more than " + std::to_string(limits_.ratio) + " times its packed size";
        return false;
    }
    sink.SetClaimed(entry.size);
    sink.Reserve(entry.size);
    uint8_t h[30];
    if (!ReadAt(descriptor_, entry.local, h, 30) || Get32(h) != kLocalSignature) {
        reason = "its data is damaged (its local header is missing)";
        return false;
    }
    // The name and extra lengths are taken from the local header, because its extra field may
    // differ in length from the directory's. Sizes, method and check sum stay those of the entry.
    const uint64_t dataStart = entry.local + 30 + Get16(h + 26) + Get16(h + 28);
    // Written as a subtraction so that a huge packed size cannot wrap round; the first half keeps
    // the subtraction itself from going below zero.
    if (dataStart > fileSize_ || entry.packed > fileSize_ - dataStart) {
        reason = "its data is cut short";
        return false;
    }
    // The exact form of the earlier estimate. With a 5-byte name, 100 packed bytes and the next
    // member at 140, JudgeOverlaps saw an end of 135; a local extra field of 10 bytes moves it to
    // 145, and the member is refused.
    if (dataStart + entry.packed > entry.limit) {
        reason = "its data overlaps another member's";
        return false;
    }
    bool ok = false;
    if (entry.method == 0)
        ok = Copy(entry, dataStart, sink, reason);
    else if (entry.method == 8)
        ok = Inflate(entry, dataStart, sink, reason);
    else if (ByLibarchive(entry.method))
        ok = Libarchive(entry, dataStart, sink, reason);
    else if (ByUnzip(entry.method))
        ok = Unzip(slot, entry, dataStart, sink, reason);
    else
        reason = "it is packed with a method this program cannot unpack (method " + std::to_string(entry.method) + ")";
    if (!ok || !sink.Reason().empty()) return false;
    // Applies to every decoder, and settles the case where Unzip accepts whole output in spite of
    // an error from unzip.
    if (sink.Produced() != entry.size) {
        reason = "its data is damaged (it unpacks to " + std::to_string(sink.Produced()) + " bytes, not " +
                 std::to_string(entry.size) + ")";
        return false;
    }
    // The check sum runs over everything the sink holds, so the sink has to be empty when the read
    // starts.
    const std::vector<uint8_t>& bytes = sink.Bytes();
    const uint32_t crc = Crc32(bytes.data(), bytes.size());
    if (crc != entry.crc) {
        reason = "its data is damaged (its check sum does not match)";
        return false;
    }
    return true;
}

}  // namespace

// A returned pack owns the descriptor. On nullptr the descriptor is still open and the caller's,
// and error says why.
std::unique_ptr<Pack> OpenZip(int descriptor, uint64_t fileSize, const PackLimits& limits, std::string& error) {
    auto pack = std::make_unique<ZipPack>(descriptor, fileSize, limits);
    std::string why;
    if (pack->ReadDirectory(why)) return pack;
    // Without a directory, the members before the damage, when the file
    // starts as a ZIP does.
    uint8_t head[4];
    if (!ReadAt(descriptor, 0, head, 4) || Get32(head) != kLocalSignature) {
        pack->Disown();
        error = why;
        return nullptr;
    }
    // Both packs use the same descriptor, and replacing the first one destroys it; without Disown
    // that would close the file under the second.
    pack->Disown();
    pack = std::make_unique<ZipPack>(descriptor, fileSize, limits);
    // Compares with the exact words that ReadDirectory sets, so a change of wording there must be
    // made here too. The other two reasons, too short and missing, share the second text.
    pack->Walk(why == "its directory is damaged" ? "the archive's directory is damaged"
                                                 : "the archive is cut short: its directory is missing");
    return pack;
}

}  // namespace host::pack_detail
