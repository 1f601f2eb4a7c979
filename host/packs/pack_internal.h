// The parts of the pack reader that every format shares: the rules that
// judge a member's name and kind, the limits a member's bytes are checked
// against as they come, and the per-member state behind Pack::Read.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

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
bool IsValidUtf8(std::string_view text);
// The name for a note: control characters shown as '?', cut to a length a
// line can hold.
std::string PrintableName(std::string_view utf8);
// "300 bytes", "64 KB", "1024 MB".
std::string Amount(uint64_t bytes);
// Seconds since 1970 of a date and time counted as UTC.
int64_t CivilSeconds(int year, int month, int day, int hour, int minute, int second);

// A member's bytes as decompression produces them, checked against the
// limits before they are kept.
class Sink {
public:
    Sink(std::vector<uint8_t>& out, const PackLimits& limits, uint64_t totalLeft, uint64_t packed)
        : out_(out), limits_(limits), totalLeft_(totalLeft), packed_(packed) {}

    // Keeps the bytes; false, with the reason set and nothing kept, once a
    // limit is passed.
    bool Append(const void* data, size_t size);
    // The packed bytes consumed so far, for formats that only know them as
    // they go.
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
    explicit PackBase(const PackLimits& limits) : limits_(limits) {}

    // Judges one entry and shows it or leaves it out; false when the member
    // limit is reached (the format stops listing then).
    bool Add(const RawEntry& entry);
    void NoteArchive(const std::string& reason);
    void LeaveOut(std::string_view rawName, NameCoding coding, const std::string& reason);

    // Decompresses one member into the sink; false with a reason.
    virtual bool ReadData(uint64_t slot, uint64_t claimedSize, Sink& sink, std::string& reason) = 0;
    // The packed size the ratio limit starts from, when the format knows it.
    virtual uint64_t PackedSize(uint64_t) const { return 0; }

    const PackLimits limits_;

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
    std::mutex state_;
};

// The ZIP reader over an open file; nullptr and a message when the file
// holds no ZIP directory nor a first local header.
std::unique_ptr<Pack> OpenZip(int descriptor, uint64_t fileSize, const PackLimits& limits, std::string& error);
// Every other format, through libarchive.
std::unique_ptr<Pack> OpenWithLibarchive(int descriptor, uint64_t fileSize, const PackLimits& limits,
                                         std::string& error);

// Runs Info-ZIP's unzip on a one-member archive held in memory (the name of
// the member is never on its command line) and gathers what it writes,
// stopping it as soon as the sink refuses more.
bool UnzipInMemory(const std::vector<uint8_t>& archive, Sink& sink, std::string& reason);

}  // namespace host::pack_detail
