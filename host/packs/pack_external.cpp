// ARJ and ARC packs: their headers are read here, each checked, and a
// member packed with a method is unpacked by an outside decoder (7-Zip for
// ARJ, nomarch for ARC) from a one-member archive made in memory of the
// pack's own headers and that member's bytes; a stored member is copied.
// Either way the member's bytes are held against its CRC before they count.
//
// ARJ: a main header, then a header per member, each "60 EA", the basic
// header's size (2), the basic header (its first byte the size of its fixed
// part; then version, minimum version, host, flags, method, file type, a
// reserved byte, DOS time and date (4), packed size (4), size (4), CRC-32
// (4), ...; the name and a comment ended by zero bytes), the basic
// header's CRC-32 (4), extended headers (size (2), bytes, CRC-32 (4)) up to
// a size of 0, and the member's bytes. A basic header size of 0 ends it.
// ARC: per member 1Ah, the method (0 ends the archive), the name (13 bytes,
// ended by a zero byte), packed size (4), DOS date (2) and time (2), CRC-16
// (2) and, after method 1, the size (4); then the member's bytes.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "host/packs/pack_internal.h"

namespace host::pack_detail {
namespace {

constexpr size_t kChunk = 256 * 1024;

uint32_t Le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t Le32(const uint8_t* p) { return Le16(p) | Le16(p + 2) << 16; }

// ARC's CRC-16 (polynomial A001h, reflected, from 0).
uint16_t Crc16(const uint8_t* data, size_t size) {
    uint16_t crc = 0;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc >> 1) ^ ((crc & 1) ? 0xA001 : 0));
    }
    return crc;
}

// What the members of both formats share: where the member's bytes are,
// the headers a one-member archive is made of, and the check.
struct Stored {
    uint64_t dataStart = 0;
    uint64_t packed = 0;
    uint64_t size = 0;
    bool byDecoder = false;
    std::vector<uint8_t> head;  // the headers before the member's bytes
    uint32_t check = 0;
};

class ExternalPack : public PackBase {
public:
    ExternalPack(int descriptor, uint64_t fileSize, const PackLimits& limits, const Decoder& decoder)
        : PackBase(limits, fileSize), descriptor_(descriptor), fileSize_(fileSize), decoder_(decoder) {}
    ~ExternalPack() override {
        if (descriptor_ >= 0) close(descriptor_);
    }
    void Disown() { descriptor_ = -1; }

protected:
    uint64_t PackedSize(uint64_t slot) const override { return std::max<uint64_t>(stored_[slot].packed, 1); }
    bool ReadData(uint64_t slot, uint64_t, Sink& sink, std::string& reason) override {
        const Stored& stored = stored_[slot];
        if (stored.size > sink.Room()) {
            reason = "it unpacks to more than " + Amount(sink.Room());
            return false;
        }
        if (stored.dataStart > fileSize_ || stored.packed > fileSize_ - stored.dataStart) {
            reason = "its data is cut short";
            return false;
        }
        sink.SetClaimed(stored.size);
        if (!stored.byDecoder) {
            if (stored.packed != stored.size) {
                reason = "its data is damaged (its sizes differ, but it is stored)";
                return false;
            }
            std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(kChunk, std::max<uint64_t>(stored.packed, 1))));
            for (uint64_t done = 0; done < stored.packed;) {
                const size_t part = static_cast<size_t>(std::min<uint64_t>(buffer.size(), stored.packed - done));
                if (!ReadAt(descriptor_, stored.dataStart + done, buffer.data(), part)) {
                    reason = "its data cannot be read";
                    return false;
                }
                if (!sink.Append(buffer.data(), part)) return false;
                done += part;
            }
        } else {
            // The whole packed member goes to the decoder's memory file.
            if (stored.packed > sink.Room()) {
                reason = "it unpacks to more than " + Amount(sink.Room());
                return false;
            }
            std::vector<uint8_t> archive = stored.head;
            const size_t at = archive.size();
            archive.resize(at + static_cast<size_t>(stored.packed));
            if (!ReadAt(descriptor_, stored.dataStart, archive.data() + at, static_cast<size_t>(stored.packed))) {
                reason = "its data cannot be read";
                return false;
            }
            Finish(archive);
            std::string why;
            if (!RunDecoder(decoder_, archive, limits_.decoderSeconds, sink, why)) {
                if (!sink.Reason().empty()) return false;
                // A decoder that could not go on leaves the check below to
                // say whether what it gave is whole.
                if (!why.starts_with("its data is damaged") || sink.Produced() != stored.size) {
                    reason = why.starts_with("needs ") ? "it is packed with a method that " + why : why;
                    return false;
                }
            }
        }
        if (sink.Produced() != stored.size) {
            reason = "its data is damaged (it unpacks to " + std::to_string(sink.Produced()) + " bytes, not " +
                     std::to_string(stored.size) + ")";
            return false;
        }
        if (!Matches(stored, sink.Bytes())) {
            reason = "its data is damaged (its check sum does not match)";
            return false;
        }
        return true;
    }

    // Keeps a listed member whose data ends at `next`; false ends the
    // listing (the pack's limits reached, or the pack cut short in it).
    bool AddMember(RawEntry& raw, Stored&& stored, uint64_t next) {
        raw.slot = stored_.size();
        stored_.push_back(std::move(stored));
        if (next <= fileSize_) return Add(raw);
        raw.unreadable = "its data is cut short";
        Add(raw);
        NoteArchive("the archive is cut short in \"" + PrintableName(DecodeName(raw.name, raw.coding)) +
                    "\"; the members after it are missing");
        return false;
    }

    // Ends a one-member archive after the member's bytes.
    virtual void Finish(std::vector<uint8_t>& archive) const = 0;
    virtual bool Matches(const Stored& stored, const std::vector<uint8_t>& bytes) const = 0;

    int descriptor_;
    uint64_t fileSize_;
    const Decoder& decoder_;
    std::vector<Stored> stored_;
};

// ---- ARJ

class ArjPack final : public ExternalPack {
public:
    ArjPack(int descriptor, uint64_t fileSize, const PackLimits& limits)
        : ExternalPack(descriptor, fileSize, limits, k7Zip) {}
    bool List(std::string& error);

protected:
    void Finish(std::vector<uint8_t>& archive) const override {
        for (uint8_t byte : {0x60, 0xEA, 0x00, 0x00}) archive.push_back(byte);
    }
    bool Matches(const Stored& stored, const std::vector<uint8_t>& bytes) const override {
        return Crc32(bytes.data(), bytes.size()) == stored.check;
    }

private:
    // One header at the offset: its basic header, and the offset past its
    // extended headers; false when it is none or damaged.
    bool Header(uint64_t offset, std::vector<uint8_t>& basic, uint64_t& end, bool& last) const;
};

bool ArjPack::Header(uint64_t offset, std::vector<uint8_t>& basic, uint64_t& end, bool& last) const {
    uint8_t start[4];
    if (offset + 4 > fileSize_ || !ReadAt(descriptor_, offset, start, 4) || start[0] != 0x60 || start[1] != 0xEA)
        return false;
    const uint32_t size = Le16(start + 2);
    last = size == 0;
    if (last) {
        end = offset + 4;
        return true;
    }
    if (size < 30 || size > 2600 || offset + 4 + size + 4 > fileSize_) return false;
    basic.resize(size + 4);
    if (!ReadAt(descriptor_, offset + 4, basic.data(), basic.size())) return false;
    if (Crc32(basic.data(), size) != Le32(basic.data() + size)) return false;
    basic.resize(size);
    end = offset + 4 + size + 4;
    for (int extended = 0; extended < 64; ++extended) {
        uint8_t length[2];
        if (end + 2 > fileSize_ || !ReadAt(descriptor_, end, length, 2)) return false;
        end += 2;
        if (Le16(length) == 0) return true;
        end += Le16(length) + 4;
    }
    return false;
}

bool ArjPack::List(std::string& error) {
    // The main header: at the start, or after a self-extractor's program.
    std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(fileSize_, uint64_t{1} << 20)));
    if (!ReadAt(descriptor_, 0, head.data(), head.size())) {
        error = "it cannot be read";
        return false;
    }
    std::vector<uint8_t> basic;
    uint64_t at = 0, end = 0;
    bool last = false, found = false;
    for (size_t i = 0; i + 1 < head.size() && !found; ++i) {
        if (head[i] != 0x60 || head[i + 1] != 0xEA) continue;
        found = Header(i, basic, end, last) && !last && basic.size() > 6 && basic[6] == 2;
        at = i;
    }
    if (!found) {
        error = "its main header is missing or damaged";
        return false;
    }
    std::vector<uint8_t> mainHeader(static_cast<size_t>(end - at));
    if (!ReadAt(descriptor_, at, mainHeader.data(), mainHeader.size())) {
        error = "it cannot be read";
        return false;
    }
    if (basic[4] & 0x01) {
        NoteArchive("the archive is encrypted; its members cannot be read");
        return true;
    }
    at = end;
    for (uint64_t count = 0;; ++count) {
        if (!Header(at, basic, end, last)) {
            NoteArchive((at >= fileSize_ ? "the archive is cut short after " : "the archive is damaged after ") +
                        std::to_string(count) + " members; the rest are missing");
            return true;
        }
        if (last) return true;
        const uint8_t* b = basic.data();
        const uint32_t fixed = b[0];
        const uint8_t host = b[3], flags = b[4], method = b[5], type = b[6];
        Stored stored;
        stored.packed = Le32(b + 12);
        stored.size = Le32(b + 16);
        stored.check = Le32(b + 20);
        stored.dataStart = end;
        const uint64_t next = end + stored.packed;
        RawEntry raw;
        const size_t nameStart = std::min<size_t>(fixed, basic.size());
        const auto nameEnd = std::find(basic.begin() + static_cast<std::ptrdiff_t>(nameStart), basic.end(), 0);
        raw.name.assign(basic.begin() + static_cast<std::ptrdiff_t>(nameStart), nameEnd);
        raw.coding = host == 0 ? NameCoding::Cp437 : NameCoding::Utf8;
        raw.modified = DosSeconds(Le16(b + 8), Le16(b + 10));
        raw.size = stored.size;
        // Volume and chapter labels are no members.
        if (type == 4 || type == 5) {
            at = next;
            continue;
        }
        raw.directory = type == 3;
        const uint32_t mode = Le16(b + 26);
        if (host == 2 && (mode & 0170000) == 0120000) raw.link = true;
        else if (!raw.directory && type > 1) raw.special = true;
        raw.encrypted = (flags & 0x01) != 0;
        if (flags & 0x0C)
            raw.unreadable = "it is split across the volumes of a multi-volume archive";
        else if (method > 4)
            raw.unreadable = "it is packed with a method this program cannot unpack (method " + std::to_string(method) + ")";
        if (raw.directory) raw.size = 0;
        stored.byDecoder = method != 0;
        if (stored.byDecoder) {
            stored.head = mainHeader;
            std::vector<uint8_t> own(static_cast<size_t>(end - at));
            if (!ReadAt(descriptor_, at, own.data(), own.size())) own.clear();
            stored.head.insert(stored.head.end(), own.begin(), own.end());
        }
        if (!AddMember(raw, std::move(stored), next)) return true;
        at = next;
    }
}

// ---- ARC

class ArcPack final : public ExternalPack {
public:
    ArcPack(int descriptor, uint64_t fileSize, const PackLimits& limits)
        : ExternalPack(descriptor, fileSize, limits, kNomarch) {}
    bool List(std::string& error);

protected:
    void Finish(std::vector<uint8_t>& archive) const override {
        archive.push_back(0x1A);
        archive.push_back(0x00);
    }
    bool Matches(const Stored& stored, const std::vector<uint8_t>& bytes) const override {
        return Crc16(bytes.data(), bytes.size()) == stored.check;
    }
};

bool ArcPack::List(std::string& error) {
    uint64_t at = 0;
    for (uint64_t count = 0;; ++count) {
        uint8_t h[29];
        const size_t got = static_cast<size_t>(std::min<uint64_t>(sizeof h, fileSize_ - std::min(at, fileSize_)));
        if (got < 2 || !ReadAt(descriptor_, at, h, got) || h[0] != 0x1A) {
            if (count == 0) {
                error = "it holds no ARC header";
                return false;
            }
            // Some writers end an archive without its end mark.
            if (at < fileSize_)
                NoteArchive("the archive is damaged after " + std::to_string(count) + " members; the rest are missing");
            return true;
        }
        const uint8_t method = h[1];
        if (method == 0) return true;
        if (method == 31) {
            // The end of an ARC 7 folder.
            at += 2;
            continue;
        }
        const size_t headerSize = method == 1 ? 27 : 29;
        if (got < headerSize) {
            NoteArchive("the archive is cut short after " + std::to_string(count) + " members; the rest are missing");
            return true;
        }
        Stored stored;
        stored.packed = Le32(h + 15);
        stored.size = method == 1 ? stored.packed : Le32(h + 25);
        stored.check = Le16(h + 23);
        stored.dataStart = at + headerSize;
        const uint64_t next = stored.dataStart + stored.packed;
        RawEntry raw;
        raw.name.assign(reinterpret_cast<const char*>(h + 2),
                        std::find(h + 2, h + 15, 0) - (h + 2));
        raw.coding = NameCoding::Cp437;
        raw.modified = DosSeconds(Le16(h + 21), Le16(h + 19));
        raw.size = stored.size;
        if (method >= 20 && method <= 30) {
            // Comments, and the ARC 7 folders, whose members lie within.
            if (method == 30)
                raw.unreadable = "it is a folder of ARC 7, whose members this program does not list";
            else {
                at = next;
                continue;
            }
        } else if (method > 11) {
            raw.unreadable = "it is packed with a method this program cannot unpack (method " + std::to_string(method) + ")";
        }
        stored.byDecoder = method > 2;
        if (stored.byDecoder) {
            // The one-member archive's header: the member's own, with the
            // method and sizes nomarch needs.
            stored.head.assign(h, h + headerSize);
        }
        if (!AddMember(raw, std::move(stored), next)) return true;
        at = next;
    }
}

template <typename Format>
std::unique_ptr<Pack> OpenExternal(int descriptor, uint64_t fileSize, const PackLimits& limits, std::string& error) {
    auto pack = std::make_unique<Format>(descriptor, fileSize, limits);
    if (!pack->List(error)) {
        pack->Disown();
        return nullptr;
    }
    return pack;
}

}  // namespace

std::unique_ptr<Pack> OpenArj(int descriptor, uint64_t fileSize, const PackLimits& limits, std::string& error) {
    auto pack = OpenExternal<ArjPack>(descriptor, fileSize, limits, error);
    if (!pack) error = "not a readable ARJ archive (" + error + ")";
    return pack;
}

std::unique_ptr<Pack> OpenArc(int descriptor, uint64_t fileSize, const PackLimits& limits, std::string& error) {
    auto pack = OpenExternal<ArcPack>(descriptor, fileSize, limits, error);
    if (!pack) error = "not a readable ARC archive (" + error + ")";
    return pack;
}

}  // namespace host::pack_detail
