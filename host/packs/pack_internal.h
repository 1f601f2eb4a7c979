// The parts of the pack reader that every format shares: the rules that
// judge a member's name and kind, the limits a member's bytes are checked
// against as they come, and the per-member state behind Pack::Read.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/common/utf8.h"
#include "host/packs/pack_reader.h"

namespace host::pack_detail {

// How a member's name bytes are to be read.
enum class NameCoding { Cp437, Utf8 };

// A member as a format's directory gives it, before the rules judge it.
struct RawEntry {
    std::string name;  // the bytes as stored
    NameCoding coding = NameCoding::Cp437;
    bool directory = false;
    bool link = false;
    bool special = false;  // a device, pipe or other file that is no plain file
    bool encrypted = false;
    // A reason known from the directory alone (an unknown packing method).
    std::string unreadable;
    uint64_t size = 0;
    int64_t modified = 0;
    // The format's own handle on the member.
    uint64_t slot = 0;
};

// UTF-8 of the name as coded; a name claimed to be UTF-8 that is not is
// read as code page 437.
std::string DecodeName(std::string_view raw, NameCoding coding);
// The name for a note: control characters shown as '?', cut to a length a
// line can hold.
std::string PrintableName(std::string_view utf8);
// What all members of a pack of fileSize bytes together may unpack to: the
// ratio times the pack's bytes (at least 1 MiB), each counted once.
uint64_t PackBudget(const PackLimits& limits, uint64_t fileSize);
// "300 bytes", "64 KB", "1024 MB".
std::string Amount(uint64_t bytes);
// Seconds since 1970 of a date and time counted as UTC.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second);
// The same of a DOS time and date as ZIP, ARJ and ARC store them.
int64_t DosSeconds(uint32_t time, uint32_t date);
// Reads all of the bytes at the offset; false at the end or on an error.
bool ReadAt(int descriptor, uint64_t offset, void* buffer, size_t size);

// A member's bytes as decompression produces them, checked against the
// limits before they are kept.
class Sink {
public:
    // totalLeft: what the run's total still allows; packLeft: what the
    // ratio of the whole pack still allows.
    Sink(std::vector<uint8_t>& out, const PackLimits& limits, uint64_t totalLeft, uint64_t packed,
         uint64_t packLeft = UINT64_MAX)
        : out_(out), limits_(limits), totalLeft_(totalLeft), packLeft_(packLeft), packed_(packed) {}

    // Keeps the bytes; false, with the reason set and nothing kept, once a
    // limit is passed.
    bool Append(const void* data, size_t size);
    // The packed bytes consumed so far, for formats that only know them as
    // they go. 0: the member's packed size is not known (a solid stream, a
    // tar), and only the limits of the whole pack hold.
    void SetPacked(uint64_t packed) { packed_ = packed; }
    // The size the directory gives: more bytes than that are damage, and
    // reading stops there.
    void SetClaimed(uint64_t claimed) { claimed_ = claimed; }
    uint64_t Produced() const { return out_.size(); }
    void Reserve(uint64_t size) { out_.reserve(static_cast<size_t>(size)); }
    const std::vector<uint8_t>& Bytes() const { return out_; }
    // The room still allowed for this member.
    uint64_t Room() const;
    const std::string& Reason() const { return reason_; }

private:
    std::vector<uint8_t>& out_;
    const PackLimits& limits_;
    uint64_t totalLeft_;
    uint64_t packLeft_;
    uint64_t packed_;
    uint64_t claimed_ = UINT64_MAX;
    std::string reason_;
};

// Members, notes and the reading state for a format's reader. A format adds
// its entries in the archive's order, then reads one member's data when
// asked.
class PackBase : public Pack {
public:
    const std::vector<PackMember>& Members() const override { return members_; }
    const std::vector<LeftOutMember>& LeftOut() const override { return leftOut_; }
    bool Read(size_t index, std::vector<uint8_t>& bytes, std::string& reason) override;

protected:
    // fileSize: the pack's bytes, which the whole pack's ratio limit counts
    // from.
    PackBase(const PackLimits& limits, uint64_t fileSize) : limits_(limits), fileSize_(fileSize) {}

    // Judges one entry and shows it or leaves it out; false when the member
    // limit is reached (the format stops listing then).
    bool Add(const RawEntry& entry);
    // Room for that many members, when the format knows it beforehand.
    void Expect(size_t count);
    void NoteArchive(const std::string& reason);
    void LeaveOut(std::string_view rawName, NameCoding coding, const std::string& reason);

    // Decompresses one member into the sink; false with a reason.
    virtual bool ReadData(uint64_t slot, uint64_t claimedSize, Sink& sink, std::string& reason) = 0;
    // The packed size the ratio limit starts from, when the format knows it
    // (0: it does not).
    virtual uint64_t PackedSize(uint64_t) const { return 0; }

    const PackLimits limits_;
    const uint64_t fileSize_;

private:
    struct State {
        uint64_t slot = 0;
        bool counted = false;
        std::string failed;
    };
    std::vector<PackMember> members_;
    std::vector<State> states_;
    std::vector<LeftOutMember> leftOut_;
    std::unordered_map<std::string, size_t> paths_;
    uint64_t entries_ = 0;
    uint64_t totalUsed_ = 0;
    // The sizes the directory gives the members shown, together.
    uint64_t claimedTotal_ = 0;
    std::mutex state_;
};

// The readers of each format family over an open file (the descriptor is
// theirs once they return a pack); nullptr and a message when the file is
// none of theirs.
std::unique_ptr<Pack> OpenZip(int descriptor, uint64_t fileSize, const PackLimits& limits, std::string& error);
// LHA, RAR, 7z and ISO 9660, through libarchive.
std::unique_ptr<Pack> OpenWithLibarchive(int descriptor, uint64_t fileSize, const PackLimits& limits,
                                         std::string& error);
// tar, plain or compressed with one of these.
enum class TarFilter { None, Gzip, Bzip2, Xz, Lzip, Zstd };
std::unique_ptr<Pack> OpenTar(int descriptor, uint64_t fileSize, TarFilter filter, const PackLimits& limits,
                              std::string& error);
// ARJ and ARC, listed here and unpacked by an outside decoder.
std::unique_ptr<Pack> OpenArj(int descriptor, uint64_t fileSize, const PackLimits& limits, std::string& error);
std::unique_ptr<Pack> OpenArc(int descriptor, uint64_t fileSize, const PackLimits& limits, std::string& error);

// The kinds of archive the content of a file shows, and those its name
// gives; a kind this program does not read has only a name.
enum class PackKind { None, Zip, Libarchive, Tar, TarGzip, TarBzip2, TarXz, TarLzip, TarZstd, Arj, Arc, Refused };
struct KindSeen {
    PackKind kind = PackKind::None;
    // The name of a refused kind ("ACE", "ZOO").
    std::string name;
};
// The first bytes of the file (at least 512, fewer for a shorter file) and
// its ISO 9660 volume descriptor bytes (0x8001, 5 bytes; empty when the file
// is shorter).
KindSeen KindOfContent(std::string_view head, std::string_view iso);
KindSeen KindOfName(std::string_view path);

// A decoder that runs as a program of its own: its name on PATH, its name
// for a person, and its options before the archive's path.
struct Decoder {
    const char* program;
    const char* name;
    std::vector<const char*> options;
};
extern const Decoder kUnzip, k7Zip, kNomarch;

// Runs the decoder on an archive held in memory (no member's name is ever on
// its command line) and gathers what it writes to standard output into the
// sink, stopping it as soon as the sink refuses more or the seconds are up.
// False with a reason: "needs NAME, which is not installed" when it is not
// there.
bool RunDecoder(const Decoder& decoder, const std::vector<uint8_t>& archive, uint32_t seconds, Sink& sink,
                std::string& reason);

// The CRC-32 of ZIP, gzip, RAR and ARJ over bytes of any length.
uint32_t Crc32(const uint8_t* data, size_t size, uint32_t crc = 0);

}  // namespace host::pack_detail
