/*
 * Opens an archive file, works out its kind and hands it to the reader for that kind, and holds
 * the bookkeeping those readers share. While listing, a format's reader passes each entry to
 * PackBase::Add, which either makes it a member with a normalized path or records why it is left
 * out. Later PackBase::Read takes the limits still free under a lock, lets the format's ReadData
 * fill a Sink without that lock, then locks again to count the bytes or record the failure. Sink
 * and PackBudget hold the limits on unpacked size. A descriptor belongs to the pack once opening
 * succeeds, and is closed here when it fails.
 */
#include "host/packs/pack_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "host/packs/pack_internal.h"
#include "host/common/notes.h"
#include "host/common/utf8.h"
#include "platform/cp437.h"

namespace host {
namespace pack_detail {

// The UTF-8 flag is believed only if the bytes really are valid UTF-8; otherwise the whole name is
// read as code page 437, one character per byte, so decoding cannot fail.
std::string DecodeName(std::string_view raw, NameCoding coding) {
    if (coding == NameCoding::Utf8 && IsValidUtf8(raw)) return std::string(raw);
    std::string text;
    text.reserve(raw.size());
    for (unsigned char byte : raw) {
        // The printable ASCII range is the same in both; the rest has its
        // code page 437 character.
        if (byte >= 0x20 && byte < 0x7F)
            text += static_cast<char>(byte);
        else
            AppendUtf8(text, pc::Cp437ToUnicode(byte));
    }
    return text;
}

// Makes a name fit for a message: at most 120 bytes of text, plus three dots when it was cut. The
// result is for display and is not unique, so paths are never looked up by it.
std::string PrintableName(std::string_view utf8) {
    constexpr size_t kLongest = 120;
    std::string text = PrintableText(utf8);
    // Continuation bytes have the form 10xxxxxx, so the cut moves back past them. With a
    // three-byte character at bytes 119 to 121, byte 120 is a continuation, the cut becomes 119
    // and the whole character goes.
    if (text.size() <= kLongest) return text;
    // Cut at the start of a character.
    size_t cut = kLongest;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return text.substr(0, cut) + "...";
}

// Uses a larger unit only when it divides evenly, so a limit is never shown rounded: 1048576 gives
// "1 MB", 1536 gives "1536 bytes".
std::string Amount(uint64_t bytes) {
    constexpr uint64_t kKb = 1024, kMb = kKb * 1024;
    if (bytes >= kMb && bytes % kMb == 0) return std::to_string(bytes / kMb) + " MB";
    if (bytes >= kKb && bytes % kKb == 0) return std::to_string(bytes / kKb) + " KB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

// Counts years from March, so that a leap day is the last day of its year and month lengths follow
// one formula. For 1970-01-01 the year becomes 1969, era 4, year of era 369, day of year 306 and
// day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second) {
    // Days from 1970-01-01 of a proleptic Gregorian date.
    year -= month <= 2;
    // Division truncates towards zero, so negative years are shifted first to round down: year -1
    // belongs to era -1, which keeps yearOfEra within 0 to 399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const int64_t days = era * 146097 + dayOfEra - 719468;
    return days * 86400 + hour * 3600 + minute * 60 + second;
}

// Month and day may be stored as 0, which is no date, so they are raised to 1: a date of all zeros
// gives 1980-01-01. Hours, minutes and seconds are not clamped; values past their range carry over
// into the next unit. Seconds are stored halved, hence the doubling.
int64_t DosSeconds(uint32_t time, uint32_t date) {
    const int month = std::clamp<int>((date >> 5) & 15, 1, 12);
    const int day = std::clamp<int>(date & 31, 1, 31);
    return CivilSeconds(1980 + static_cast<int>(date >> 9), month, day, static_cast<int>(time >> 11),
                        static_cast<int>((time >> 5) & 63), static_cast<int>((time & 31) * 2));
}

// Fills the whole buffer or returns false; the end of the file before that counts as failure, and
// the buffer may then be partly written. pread leaves the descriptor's own position alone, so
// callers sharing it do not disturb each other.
bool ReadAt(int descriptor, uint64_t offset, void* buffer, size_t size) {
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (size > 0) {
        const ssize_t got = pread(descriptor, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        size -= static_cast<size_t>(got);
    }
    return true;
}

namespace {

// Below 1 MiB of output no ratio is applied, since small, very regular files can pack extremely
// well without being a danger to memory.
constexpr uint64_t kRatioFloor = uint64_t{1} << 20;

// The reason texts are clauses that follow a member's name, as in "left out: it unpacks to more
// than 1024 MB" with the default limit.
std::string MemberLimitReason(const PackLimits& limits) {
    return "it unpacks to more than " + Amount(limits.memberBytes);
}

std::string TotalLimitReason(const PackLimits& limits) {
    return "with the members read before it, the pack unpacks to more than " + Amount(limits.totalBytes);
}

std::string RatioReason(const PackLimits& limits) {
    return "it unpacks to more than " + std::to_string(limits.ratio) + " times its packed size";
}

std::string PackRatioReason(const PackLimits& limits) {
    return "with the members before it, the pack unpacks to more than " + std::to_string(limits.ratio) +
           " times its size";
}

}  // namespace

// A ratio of 0 switches the limit off. The product is capped rather than allowed to wrap, and
// small packs get the floor: 100 bytes at ratio 1000 would allow 100000, which is raised to
// 1048576.
uint64_t PackBudget(const PackLimits& limits, uint64_t fileSize) {
    if (limits.ratio == 0) return UINT64_MAX;
    const uint64_t budget = fileSize > UINT64_MAX / limits.ratio ? UINT64_MAX : fileSize * limits.ratio;
    return std::max(budget, kRatioFloor);
}

// The most this member may come to as a whole under the three absolute caps. Bytes already
// appended are not taken off, and neither the claimed size nor the member's own ratio is
// considered.
uint64_t Sink::Room() const { return std::min({limits_.memberBytes, totalLeft_, packLeft_}); }

// Checks the size the output would have before copying anything, so the buffer never grows past a
// limit. False means the decoder should stop; Reason() then says why.
bool Sink::Append(const void* data, size_t size) {
    const uint64_t after = out_.size() + static_cast<uint64_t>(size);
    // The first limit passed gives the reason. The last test divides instead of multiplying, so it
    // cannot overflow: with ratio 1000 and 2000 packed bytes, 2000000 passes (1999 < 2000) and
    // 2000001 does not. A packed size of 0 skips that test.
    if (after > limits_.memberBytes)
        reason_ = MemberLimitReason(limits_);
    else if (after > totalLeft_)
        reason_ = TotalLimitReason(limits_);
    else if (after > packLeft_)
        reason_ = PackRatioReason(limits_);
    else if (after > claimed_)
        reason_ = "its data is damaged (it unpacks to more than the " + std::to_string(claimed_) +
                  " bytes its directory gives)";
    else if (limits_.ratio != 0 && packed_ != 0 && after > kRatioFloor && (after - 1) / limits_.ratio >= packed_)
        reason_ = RatioReason(limits_);
    // A reason once set is not cleared here, so after one refusal each later Append is refused
    // too, even though the emptied buffer would have room again.
    if (!reason_.empty()) {
        out_.clear();
        out_.shrink_to_fit();
        return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(data);
    out_.insert(out_.end(), bytes, bytes + size);
    return true;
}

void PackBase::NoteArchive(const std::string& reason) {
    LeftOutMember note;
    note.reason = reason;
    note.archive = true;
    leftOut_.push_back(std::move(note));
}

// Keeps the name in three forms: cut and printable for messages, decoded in full, and the bytes as
// stored.
void PackBase::LeaveOut(std::string_view rawName, NameCoding coding, const std::string& reason) {
    const std::string decoded = DecodeName(rawName, coding);
    leftOut_.push_back({PrintableName(decoded), reason, false, decoded, std::string(rawName)});
}

// The count comes from the archive and may be far too high, so it is capped by the member limit
// before memory is reserved for it. It is only a hint; the vectors still grow as needed.
void PackBase::Expect(size_t count) {
    count = std::min<size_t>(count, limits_.members);
    members_.reserve(count);
    states_.reserve(count);
    paths_.reserve(count);
}

// Returns whether the caller should go on listing, not whether the entry was accepted: a member
// left out still gives true. After false the caller must stop, or every further call adds another
// archive note. Entries left out count towards the limit, implied folders do not.
bool PackBase::Add(const RawEntry& entry) {
    if (++entries_ > limits_.members) {
        NoteArchive("the archive holds more than " + std::to_string(limits_.members) +
                    " members; the rest are left out");
        return false;
    }
    auto leaveOut = [&](const std::string& reason) {
        LeaveOut(entry.name, entry.coding, reason);
        return true;
    };
    const std::string name = DecodeName(entry.name, entry.coding);
    if (entry.name.empty()) return leaveOut("it has no name");
    for (unsigned char byte : entry.name)
        if (byte < 0x20 || byte == 0x7F) return leaveOut("its name holds a control character");
    if (name.front() == '/' || name.front() == '\\' ||
        (name.size() >= 2 && name[1] == ':' && std::isalpha(static_cast<unsigned char>(name[0]))))
        return leaveOut("its path leads out of the archive");
    // Resolves the path on a stack of views into name, which must therefore stay unchanged.
    // "a/b/../c" becomes a, c, while "a/../../b" finds the stack empty at the second ".." and is
    // refused. Both slashes separate, and empty parts, as from a trailing slash, are dropped.
    std::vector<std::string_view> components;
    for (size_t start = 0; start <= name.size();) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        const std::string_view part = std::string_view(name).substr(start, end - start);
        if (part == "..") {
            if (components.empty()) return leaveOut("its path leads out of the archive");
            components.pop_back();
        } else if (part.size() > limits_.componentBytes) {
            return leaveOut("its name is too long");
        } else if (!part.empty() && part != ".") {
            components.push_back(part);
        }
        start = end + 1;
    }
    if (components.empty()) {
        // "./" is the archive's own top folder.
        if (entry.directory) return true;
        return leaveOut("it has no name");
    }
    // These refusals come before the path is entered in paths_, so a member left out does not
    // block a later readable one with the same path.
    if (entry.link) return leaveOut("it is a link");
    if (entry.special) return leaveOut("it is no plain file");
    if (entry.encrypted) return leaveOut("it is encrypted");
    if (!entry.unreadable.empty()) return leaveOut(entry.unreadable);

    // The folders on its path, listed before it when no member named them.
    std::string path;
    // Missing folders are only collected here and added once the member has passed every check, so
    // a refused member leaves no folders behind.
    std::vector<std::string> implied;
    for (size_t i = 0; i + 1 < components.size(); ++i) {
        if (!path.empty()) path += '/';
        path.append(components[i]);
        auto found = paths_.find(path);
        if (found == paths_.end())
            implied.push_back(path);
        else if (!members_[found->second].directory)
            return leaveOut("a file and a folder have its name");
    }
    if (!path.empty()) path += '/';
    path.append(components.back());
    // A folder met again keeps its place and only takes the new date. This is how a folder first
    // implied by a member's path gets its own date when its entry follows.
    if (auto found = paths_.find(path); found != paths_.end()) {
        PackMember& there = members_[found->second];
        if (there.directory && entry.directory) {
            there.modified = entry.modified;
            return true;
        }
        return leaveOut(there.directory == entry.directory ? "its name is there twice"
                                                           : "a file and a folder have its name");
    }
    if (!entry.directory) {
        // The sizes the directory gives bound what each member may unpack
        // to, so together they bound the whole pack.
        if (entry.size > PackBudget(limits_, fileSize_) - std::min(claimedTotal_, PackBudget(limits_, fileSize_)))
            return leaveOut(PackRatioReason(limits_));
        // Added only after the check above, so the sum stays within the budget and cannot wrap.
        // With a budget of 10000000 and 9000000 claimed, a member of 2000000 is left out, and one
        // of 500000 after it still fits.
        claimedTotal_ += entry.size;
    }
    // members_ and states_ must grow together, as one index serves both, and paths_ takes that
    // index before the push. An implied folder gets the date of the member that brought it in.
    for (const std::string& folder : implied) {
        paths_.emplace(folder, members_.size());
        members_.push_back({folder, true, 0, entry.modified, folder});
        states_.push_back({});
    }
    paths_.emplace(path, members_.size());
    members_.push_back({path, entry.directory, entry.directory ? 0 : entry.size, entry.modified, entry.name});
    // The slot is the format reader's own number for the entry and differs from the member index
    // once folders are implied or entries left out. If "a/b" has slot 0, it is member 1 behind
    // folder "a", and Read(1) asks ReadData for slot 0.
    states_.push_back({entry.slot, false, {}});
    return true;
}

// Decompression runs without the state_ lock, so several members can be in work at once and each
// ReadData must guard its own reader, as the tar pack does with its mutex.
bool PackBase::Read(size_t index, std::vector<uint8_t>& bytes, std::string& reason) {
    bytes.clear();
    uint64_t slot = 0, claimed = 0, totalLeft = 0, packLeft = 0;
    {
        std::lock_guard<std::mutex> lock(state_);
        if (index >= members_.size()) {
            reason = "there is no such member";
            return false;
        }
        if (members_[index].directory) {
            reason = "it is a folder";
            return false;
        }
        const State& state = states_[index];
        // A failure is final: later reads get the same reason without trying the data again.
        if (!state.failed.empty()) {
            reason = state.failed;
            return false;
        }
        slot = state.slot;
        claimed = members_[index].size;
        // A member already counted has its bytes in totalUsed_, so it gets no total limit when
        // read again. With 80 of 100 bytes used, 60 of them by this member, it would otherwise be
        // refused for having only 20 left.
        totalLeft = state.counted ? UINT64_MAX : limits_.totalBytes - std::min(totalUsed_, limits_.totalBytes);
        const uint64_t budget = PackBudget(limits_, fileSize_);
        packLeft = state.counted ? UINT64_MAX : budget - std::min(totalUsed_, budget);
    }
    Sink sink(bytes, limits_, totalLeft, PackedSize(slot), packLeft);
    std::string why;
    bool ok = ReadData(slot, claimed, sink, why);
    // A limit passed in the sink fails the read even if ReadData reports success, and its reason
    // replaces the decoder's, which may only say that its output was refused.
    if (ok && !sink.Reason().empty()) ok = false;
    if (!ok && !sink.Reason().empty()) why = sink.Reason();
    std::lock_guard<std::mutex> lock(state_);
    State& state = states_[index];
    // Tests counted again under the lock, so that two threads reading the same member add it once.
    // Two different members may both have seen 20 bytes left and unpacked 15 each; the second to
    // arrive is refused here.
    if (ok && !state.counted) {
        // Another thread may have counted members meanwhile.
        if (totalUsed_ + bytes.size() > limits_.totalBytes) {
            ok = false;
            why = TotalLimitReason(limits_);
        } else if (totalUsed_ + bytes.size() > PackBudget(limits_, fileSize_)) {
            ok = false;
            why = PackRatioReason(limits_);
        } else {
            totalUsed_ += bytes.size();
            state.counted = true;
        }
    }
    if (!ok) {
        bytes.clear();
        bytes.shrink_to_fit();
        if (why.empty()) why = "its data cannot be read";
        // If two threads fail on the same member, the first reason stays and LeftOut gets one
        // entry; both callers are told that reason.
        if (state.failed.empty()) {
            state.failed = why;
            leftOut_.push_back({PrintableName(members_[index].path), why, false, members_[index].path,
                                members_[index].stored});
        }
        reason = state.failed;
    }
    return ok;
}

}  // namespace pack_detail

namespace {

using pack_detail::KindSeen;
using pack_detail::PackKind;
using pack_detail::TarFilter;

// The kind the file's first bytes show, else the one its name gives.
// Files are opened without waiting, so that a pipe or a device given as a
// pack is refused rather than read from.
bool KindOfFile(int descriptor, const std::string& path, KindSeen& kind) {
    struct stat info {};
    if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    std::string head(4096, '\0');
    const ssize_t got = pread(descriptor, head.data(), head.size(), 0);
    if (got < 0) return false;
    head.resize(static_cast<size_t>(got));
    // The ISO mark lies beyond the first 4096 bytes and needs a read of its own. A file ending
    // before byte 32774 leaves the string empty rather than partly filled.
    std::string iso(5, '\0');
    if (pread(descriptor, iso.data(), iso.size(), 0x8001) != 5) iso.clear();
    kind = pack_detail::KindOfContent(head, iso);
    if (kind.kind == PackKind::None) kind = pack_detail::KindOfName(path);
    return true;
}

// O_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
int OpenQuietly(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); }

}  // namespace

// Looks at a few bytes and the name without reading a directory, so Open can still fail on a file
// accepted here. Open also tries files of unknown kind, for which this is false.
bool IsPackFile(const std::string& path) {
    const int descriptor = OpenQuietly(path);
    if (descriptor < 0) return false;
    KindSeen kind;
    const bool file = KindOfFile(descriptor, path, kind);
    close(descriptor);
    return file && kind.kind != PackKind::None;
}

// The opening functions take over the descriptor only when they return a pack; on failure they
// must leave it open, because it is closed once at the end here and, for an unknown kind, is
// handed to a second reader first.
std::unique_ptr<Pack> Pack::Open(const std::string& path, std::string& error, const PackLimits& limits) {
    const int descriptor = OpenQuietly(path);
    if (descriptor < 0) {
        error = std::string("cannot open it: ") + std::strerror(errno);
        return nullptr;
    }
    KindSeen kind;
    struct stat info {};
    if (!KindOfFile(descriptor, path, kind) || fstat(descriptor, &info) != 0) {
        close(descriptor);
        error = "it is no file";
        return nullptr;
    }
    const auto size = static_cast<uint64_t>(info.st_size);
    std::unique_ptr<Pack> pack;
    std::string why;
    auto tar = [&](TarFilter filter) { return pack_detail::OpenTar(descriptor, size, filter, limits, why); };
    switch (kind.kind) {
        case PackKind::Refused:
            why = "this kind of archive (" + kind.name + ") is not read";
            break;
        case PackKind::Zip:
            pack = pack_detail::OpenZip(descriptor, size, limits, why);
            if (!pack) why = "not a readable ZIP archive (" + why + ")";
            break;
        case PackKind::None:
            // A self-extracting ZIP has its directory at the end.
            pack = pack_detail::OpenZip(descriptor, size, limits, why);
            // The second attempt needs the descriptor still open after OpenZip has failed. Both
            // messages are then replaced, since neither reader's complaint means much for a file
            // of unknown kind.
            if (!pack) pack = pack_detail::OpenWithLibarchive(descriptor, size, limits, why);
            if (!pack) why = "not an archive this program reads";
            break;
        case PackKind::Libarchive:
            pack = pack_detail::OpenWithLibarchive(descriptor, size, limits, why);
            if (!pack) why = "not a readable archive (" + why + ")";
            break;
        case PackKind::Tar: pack = tar(TarFilter::None); break;
        case PackKind::TarGzip: pack = tar(TarFilter::Gzip); break;
        case PackKind::TarBzip2: pack = tar(TarFilter::Bzip2); break;
        case PackKind::TarXz: pack = tar(TarFilter::Xz); break;
        case PackKind::TarLzip: pack = tar(TarFilter::Lzip); break;
        case PackKind::TarZstd: pack = tar(TarFilter::Zstd); break;
        case PackKind::Arj: pack = pack_detail::OpenArj(descriptor, size, limits, why); break;
        case PackKind::Arc: pack = pack_detail::OpenArc(descriptor, size, limits, why); break;
    }
    if (!pack) {
        close(descriptor);
        error = why;
    }
    return pack;
}

// Each note carries its bare reason beside the full line, since the full line holds the member's
// name and could not be counted by reason.
std::vector<std::string> LeftOutNotes(const std::vector<LeftOutMember>& leftOut, bool all) {
    std::vector<Note> notes;
    for (const LeftOutMember& note : leftOut)
        notes.push_back({note.archive ? note.reason : "\"" + note.name + "\" left out: " + note.reason, note.reason,
                         note.archive});
    return NoteLines(notes, all, [](size_t members) { return std::to_string(members) + " members left out in all:"; });
}

}  // namespace host
