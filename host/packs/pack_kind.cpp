// What kind of archive a file is: by its first bytes, then by its name. The
// kinds read here lead to their family's reader; the other kinds of archive
// that a file's content shows are named, so that such a file is refused as
// what it is rather than shown as a piece.
#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <string>

#include "host/packs/pack_internal.h"

namespace host::pack_detail {
namespace {

bool At(std::string_view head, size_t offset, std::string_view magic) {
    return head.size() >= offset + magic.size() && head.compare(offset, magic.size(), magic) == 0;
}

uint32_t Le16(std::string_view head, size_t at) {
    return static_cast<uint8_t>(head[at]) | static_cast<uint32_t>(static_cast<uint8_t>(head[at + 1])) << 8;
}

// A tar header: the ustar magic, or an old one whose check sum holds.
bool IsTarHeader(std::string_view head) {
    if (head.size() < 512) return false;
    if (At(head, 257, "ustar")) return true;
    if (head[0] == '\0') return false;
    uint32_t sum = 0;
    for (size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : static_cast<uint8_t>(head[i]);
    uint32_t stored = 0;
    bool digits = false;
    for (size_t i = 148; i < 156; ++i) {
        const char c = head[i];
        if (c >= '0' && c <= '7') {
            stored = stored * 8 + static_cast<uint32_t>(c - '0');
            digits = true;
        } else if (c == ' ' || c == '\0') {
            if (digits) break;
        } else {
            return false;
        }
    }
    return digits && stored == sum;
}

// An ARJ main header: its size within bounds and its check sum right.
bool IsArjHeader(std::string_view head) {
    if (!At(head, 0, "\x60\xEA") || head.size() < 4) return false;
    const uint32_t size = Le16(head, 2);
    if (size < 30 || size > 2600) return false;
    if (head.size() < 4 + size + 4) return true;
    const auto* bytes = reinterpret_cast<const uint8_t*>(head.data());
    const uint32_t stored = Le16(head, 4 + size) | Le16(head, 6 + size) << 16;
    return Crc32(bytes + 4, size) == stored;
}

// An ARC header: a marker, a known method, a name ended in its field, and
// a DOS date and time that can be (a BIN screen may begin like the rest).
bool IsArcHeader(std::string_view head) {
    if (head.size() < 29 || head[0] != '\x1A') return false;
    const auto method = static_cast<uint8_t>(head[1]);
    if (method < 1 || method > 11) return false;
    const std::string_view name = head.substr(2, 13);
    const size_t end = name.find('\0');
    if (end == 0 || end == std::string_view::npos) return false;
    const bool printable = std::all_of(name.begin(), name.begin() + static_cast<std::ptrdiff_t>(end),
                                       [](char c) { return static_cast<uint8_t>(c) > 0x20 && c != 0x7F; });
    const uint32_t date = Le16(head, 19), time = Le16(head, 21);
    const uint32_t month = date >> 5 & 15, day = date & 31;
    const bool dated = month >= 1 && month <= 12 && day >= 1 && (time >> 11) < 24 && (time >> 5 & 63) < 60 &&
                       (time & 31) < 30;
    return printable && dated;
}

// An LHA header: a method of the family ("-lh0-" to "-lh7-", "-lhd-", and
// the LArc "-lzs-", "-lz4-", "-lz5-"), a header level of 0 to 3, and the
// size field of that level: for levels 0 and 1 the header's size in its
// first byte and the sum of that many bytes after the second in the second;
// for level 2 the whole header's 16-bit size; for level 3 the size 4 of its
// words. Levels 2 and 3 have no
// sum here, so their reserved byte must be the 20h that every writer puts
// there (a text line or a BIN screen may have the method's bytes too).
bool IsLhaHeader(std::string_view head) {
    if (head.size() < 22 || !At(head, 2, "-l") || head[6] != '-') return false;
    const std::string_view methods = head[4] == 'h' ? "01234567d" : head[4] == 'z' ? "s45" : "";
    if (methods.find(head[5]) == std::string_view::npos) return false;
    const auto level = static_cast<uint8_t>(head[20]);
    if (level == 2) return Le16(head, 0) >= 26 && head[19] == '\x20';
    if (level == 3) return Le16(head, 0) == 4 && head[19] == '\x20';
    if (level > 1) return false;
    const auto size = static_cast<uint8_t>(head[0]);
    if (size < 22) return false;
    if (head.size() < size_t{size} + 2) return true;
    uint8_t sum = 0;
    for (size_t i = 2; i < size_t{size} + 2; ++i) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(head[i]));
    return sum == static_cast<uint8_t>(head[1]);
}

// compress's header: its magic, then the flags byte (the largest code size,
// 9 to 16 bits, and no unknown flag).
bool IsCompressHeader(std::string_view head) {
    if (head.size() < 3 || !At(head, 0, "\x1F\x9D")) return false;
    const auto flags = static_cast<uint8_t>(head[2]);
    return (flags & 0x60) == 0 && (flags & 0x1F) >= 9 && (flags & 0x1F) <= 16;
}

struct Refusal {
    size_t offset;
    std::string_view magic;
    const char* name;
};

// Archives of other programs, by bytes that nothing else begins with.
constexpr std::array kRefused = {
    Refusal{7, "**ACE**", "ACE"},
    Refusal{0, "MSCF\0\0\0\0", "CAB"},
    Refusal{0, "DMS!", "DMS"},
    Refusal{0, "HLSQZ", "SQZ"},
    Refusal{0, "UC2\x1A", "UC2"},
    Refusal{0, "\x1AHP%", "HYP"},
    Refusal{0, "\x1AST%", "HYP"},
    Refusal{0, "RE~^", "RAR 1.4"},
    Refusal{0, "StuffIt (c)", "StuffIt"},
    Refusal{0, "SZDD\x88\xF0\x27\x33", "MS-DOS COMPRESS"},
    Refusal{0, "KWAJ\x88\xF0\x27\xD1", "MS-DOS COMPRESS"},
    Refusal{0, "MSWIM\0\0\0", "WIM"},
    Refusal{0, "!<arch>\n", "ar"},
    Refusal{0, std::string_view("xar!\0\x1C", 6), "xar"},
    Refusal{0, "\xED\xAB\xEE\xDB", "RPM"},
};

KindSeen Kind(PackKind kind) { return {kind, {}}; }

// A cpio header in ASCII: its magic and then only digits of its base, for
// the whole of its fixed part (a text that begins with "070707" has more).
bool IsCpioHeader(std::string_view head) {
    const bool newc = At(head, 0, "070701") || At(head, 0, "070702");
    const size_t size = newc ? 110 : 76;
    if ((!newc && !At(head, 0, "070707")) || head.size() < size) return false;
    const std::string_view digits = newc ? "0123456789abcdefABCDEF" : "01234567";
    return head.substr(6, size - 6).find_first_not_of(digits) == std::string_view::npos;
}

}  // namespace

KindSeen KindOfContent(std::string_view head, std::string_view iso) {
    if (At(head, 0, "PK\x03\x04") || At(head, 0, "PK\x05\x06") || At(head, 0, "PK\x07\x08"))
        return Kind(PackKind::Zip);
    if (At(head, 0, std::string_view("Rar!\x1a\x07\x00", 7)) || At(head, 0, std::string_view("Rar!\x1a\x07\x01\x00", 8)))
        return Kind(PackKind::Libarchive);
    if (At(head, 0, "7z\xbc\xaf\x27\x1c")) return Kind(PackKind::Libarchive);
    if (IsLhaHeader(head)) return Kind(PackKind::Libarchive);
    if (iso == "CD001") return Kind(PackKind::Libarchive);
    if (IsTarHeader(head)) return Kind(PackKind::Tar);
    if (At(head, 0, "\x1F\x8B\x08")) return Kind(PackKind::TarGzip);
    if (At(head, 0, "BZh") && head.size() >= 10 && head[3] >= '1' && head[3] <= '9' &&
        At(head, 4, "\x31\x41\x59\x26\x53\x59"))
        return Kind(PackKind::TarBzip2);
    if (At(head, 0, std::string_view("\xFD" "7zXZ\0", 6))) return Kind(PackKind::TarXz);
    if (At(head, 0, "LZIP\x01")) return Kind(PackKind::TarLzip);
    if (At(head, 0, "\x28\xB5\x2F\xFD")) return Kind(PackKind::TarZstd);
    if (IsArjHeader(head)) return Kind(PackKind::Arj);
    if (At(head, 0, "ZOO ") && head.size() >= 24 && Le16(head, 20) == 0xA7DC && Le16(head, 22) == 0xFDC4)
        return {PackKind::Refused, "ZOO"};
    for (const Refusal& refusal : kRefused)
        if (At(head, refusal.offset, refusal.magic)) return {PackKind::Refused, refusal.name};
    if (At(head, 0, "SIT!") && At(head, 10, "rLau")) return {PackKind::Refused, "StuffIt"};
    if (IsCpioHeader(head)) return {PackKind::Refused, "cpio"};
    if (IsCompressHeader(head)) return {PackKind::Refused, "compress"};
    if (IsArcHeader(head)) return Kind(PackKind::Arc);
    return {};
}

KindSeen KindOfName(std::string_view path) {
    const size_t slash = path.rfind('/');
    std::string name(slash == std::string_view::npos ? path : path.substr(slash + 1));
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    struct Ending {
        std::string_view ending;
        PackKind kind;
    };
    static constexpr std::array kEndings = {
        Ending{".zip", PackKind::Zip},        Ending{".lha", PackKind::Libarchive},
        Ending{".lzh", PackKind::Libarchive}, Ending{".rar", PackKind::Libarchive},
        Ending{".7z", PackKind::Libarchive},  Ending{".iso", PackKind::Libarchive},
        Ending{".tar", PackKind::Tar},        Ending{".tar.gz", PackKind::TarGzip},
        Ending{".tgz", PackKind::TarGzip},    Ending{".tar.bz2", PackKind::TarBzip2},
        Ending{".tbz2", PackKind::TarBzip2},  Ending{".tbz", PackKind::TarBzip2},
        Ending{".tar.xz", PackKind::TarXz},   Ending{".txz", PackKind::TarXz},
        Ending{".tar.lz", PackKind::TarLzip}, Ending{".tlz", PackKind::TarLzip},
        Ending{".tar.zst", PackKind::TarZstd}, Ending{".tzst", PackKind::TarZstd},
        Ending{".arj", PackKind::Arj},        Ending{".arc", PackKind::Arc},
        Ending{".ark", PackKind::Arc},
    };
    for (const Ending& ending : kEndings)
        if (name.size() > ending.ending.size() && name.ends_with(ending.ending)) return Kind(ending.kind);
    return {};
}

}  // namespace host::pack_detail
