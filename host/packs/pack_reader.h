// Art packs read where they lie: ZIP, LHA/LZH, RAR 4 and 5, 7z, ISO 9660
// images, tar (plain or compressed with gzip, bzip2, xz, lzip or zstd), ARJ
// and ARC. Open reads the archive's directory and nothing else (a
// compressed tar: its whole stream, once); a member is decompressed into
// memory when it is asked for, and nothing of the pack is ever written to
// disk. An archive of a kind not read here is refused with its kind's name.
//
// Every member is judged alone; one that is left out takes nothing else with
// it, and its reason is a true one:
// - links (symbolic or hard) are never followed: "it is a link"; devices and
//   other special files: "it is no plain file";
// - a name that is absolute, has a drive letter or more ".." components
//   than folders before them: "its path leads out of the archive"; an
//   empty one: "it has no name"; one with a control character: "its name
//   holds a control character"; a component over 255 bytes (or the limit
//   given): "its name is too long";
// - the second member for one path: "its name is there twice" (the first
//   stays); a file where a folder of another member's path would be, or the
//   other way round: "a file and a folder have its name";
// - encrypted members, packing methods nobody here unpacks and ZIP members
//   whose data overlaps another member's or the directory are left out when
//   the directory is read; damaged data when the member is read.
// A member's bytes are given back only once the format's own check has
// passed over all of them (CRC-32, RAR 5's BLAKE2sp, ARC's CRC-16, the
// sizes); the members of a compressed tar only once its stream has passed
// its check to the end.
// A ZIP name flagged UTF-8 that is no valid UTF-8, like every name not
// flagged, is read as code page 437.
//
// Limits (PackLimits) are checked against what decompression actually
// produces: a member stops being read as soon as it passes one, and gives
// back nothing. A member read once counts once towards the total, and a
// member that failed gives its share back. Each packed byte counts once:
// the sizes the directory gives all members together stay within the
// ratio of the pack's size.
//
// ZIP: the central directory is read here, Stored and Deflate members are
// unpacked with zlib, bzip2, LZMA, XZ, Zstd and PPMd members with libarchive,
// and the PKZIP 1.x methods (Shrink, Reduce, Implode) and Deflate64 by
// Info-ZIP's unzip, run on a copy in memory of those members alone (all of
// them in one run the first time, up to 16 MB; one by one after that). LHA,
// RAR, 7z and ISO go through libarchive, which reads them front to back:
// the reader stays where the last member read left it, so members read in
// the archive's order cost one pass. tar goes through libarchive's tar
// reader. ARJ and ARC are listed here and their packed members unpacked by
// 7-Zip and nomarch. libarchive is loaded when first needed; the outside
// decoders run as processes of their own, bounded in output and time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace host {

// One member that a drive shows: a regular file or a folder.
struct PackMember {
    // Components joined by '/', UTF-8; never absolute, never with "." or ".."
    // components.
    std::string path;
    bool directory = false;
    // The size the archive's directory claims (0 for folders); reading checks
    // what is produced.
    uint64_t size = 0;
    // The member's date and time as the archive gives them in local time,
    // counted in seconds since 1970 as if they were UTC: gmtime gives the
    // fields back (a DOS date and time as stored, for ZIP and LHA).
    int64_t modified = 0;
    // The name's bytes as the archive stores them, before decoding.
    std::string stored = {};
};

// A member left out, and why, in words for a person ("it is encrypted").
struct LeftOutMember {
    // As the archive holds it, made printable.
    std::string name;
    std::string reason;
    // A note on the archive itself rather than one member: it is cut short,
    // its directory is damaged, it holds more members than allowed. The
    // members it names as missing are not listed one by one.
    bool archive = false;
    // The whole name decoded to UTF-8 (not cut, control characters kept),
    // and its bytes as the archive stores them.
    std::string decoded = {};
    std::string stored = {};
};

// Limits against archives that unpack to far more than they hold.
struct PackLimits {
    uint64_t memberBytes = uint64_t{1} << 30;  // one member's unpacked size
    uint64_t totalBytes = uint64_t{4} << 30;   // all members read in one run
    uint32_t members = 65536;
    // Unpacked : packed, for a member over 1 MiB against its own packed
    // bytes, and for the whole pack (beyond 1 MiB) against the pack's size.
    uint32_t ratio = 1000;
    // The longest an outside decoder may take on one run.
    uint32_t decoderSeconds = 60;
    // A compressed tar's stream kept in memory as it is read once, so that
    // members are read without unpacking it again; a larger one is unpacked
    // again, from the start, for a member behind the last one read.
    uint64_t keptBytes = uint64_t{256} << 20;
    // The longest component of a member's path, in bytes: a host file name's
    // limit, for the drives; a reader that never makes files of them may
    // take longer ones.
    std::size_t componentBytes = 255;
};

class Pack {
public:
    // Opens the archive and reads its directory; nullptr with a message when
    // it is no archive this program reads at all. An archive damaged part
    // way opens with the members before the damage and an archive note in
    // LeftOut.
    static std::unique_ptr<Pack> Open(const std::string& path, std::string& error, const PackLimits& limits = {});
    virtual ~Pack() = default;
    // The members shown, in the archive's order (folders implied by member
    // paths are listed too, before their first member).
    virtual const std::vector<PackMember>& Members() const = 0;
    // The members left out when the directory was read, then those whose
    // reading failed since, in that order.
    virtual const std::vector<LeftOutMember>& LeftOut() const = 0;
    // Reads member i whole (decompressed, check sum checked). False with a
    // reason (damaged, over a limit, ...): that member alone is left out from
    // then on. Safe to call from several threads at once; LeftOut() is not
    // to be looked at meanwhile.
    virtual bool Read(size_t index, std::vector<uint8_t>& bytes, std::string& reason) = 0;
};

// True when the file's content (magic bytes) or name says it is a pack this
// reader opens.
bool IsPackFile(const std::string& path);

// The notes for stderr: the archive notes, one line per left-out member up
// to five, then one summary line with the counts by reason; every line when
// all is true.
std::vector<std::string> LeftOutNotes(const std::vector<LeftOutMember>& leftOut, bool all);

}  // namespace host
