// Packs read in place: what a pack shows, what it leaves out and why, the
// limits checked member by member, archives cut short, every format and
// ZIP method, and the real archives of the shared folder.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "host/packs/pack_internal.h"
#include "host/packs/pack_reader.h"
#include "tests/host/raw_zip.h"

namespace {

namespace fs = std::filesystem;
using raw_zip::Member;

// The SHA-256 of the bytes, its first 16 hex digits (as the shared
// archives' README gives them).
std::string Sha256Prefix(const std::vector<uint8_t>& data) {
    // Word i goes into round i of the loop below, so the order counts as much as the values. One
    // wrong digit here changes every digest, and the hashes taken from the README would no longer
    // match.
    static constexpr std::array<uint32_t, 64> k = {
        0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
        0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
        0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
        0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
        0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
        0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
        0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
        0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
    // The running state. Each 64-byte block mixes a copy of it and adds the result back, so the
    // blocks must go in order; the first two words become the 16 digits returned.
    std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    // Padding is appended to a copy, as the caller still compares the original bytes and their
    // size.
    std::vector<uint8_t> message(data);
    // The length has to be taken before the padding is added, and in bits: 60 bytes give 480. It
    // is widened first so that the multiplication is done in 64 bits.
    const uint64_t bits = uint64_t{data.size()} * 8;
    // One marker byte, then zeros until 8 bytes are missing to a multiple of 64. With 60 bytes of
    // data the marker makes 61, the zeros go on to 120, and the length fills the second block to
    // 128. Empty data gives one block: 1, then 56, then 64 bytes.
    message.push_back(0x80);
    while (message.size() % 64 != 56) message.push_back(0);
    // The length goes in with its highest byte first, as the words of a block are read below.
    for (int i = 7; i >= 0; --i) message.push_back(static_cast<uint8_t>(bits >> (i * 8)));
    // The count must lie between 1 and 31, since a shift of a 32-bit value by 32 is undefined; the
    // calls below use 2 to 25.
    auto rotate = [](uint32_t x, int n) { return (x >> n) | (x << (32 - n)); };
    // The padded size is a multiple of 64, so reading 64 bytes from each block start stays inside
    // the message.
    for (size_t block = 0; block < message.size(); block += 64) {
        uint32_t w[64];
        // Four bytes make one word, highest byte first: 01 02 03 04 becomes 0x01020304. The bytes
        // are widened to 32 unsigned bits before the shift, as a plain int would overflow when the
        // top byte is 0x80 or more.
        for (int i = 0; i < 16; ++i)
            w[i] = uint32_t{message[block + i * 4]} << 24 | uint32_t{message[block + i * 4 + 1]} << 16 |
                   uint32_t{message[block + i * 4 + 2]} << 8 | message[block + i * 4 + 3];
        // Each further word draws on those 2, 7, 15 and 16 places before it, so the first 16 have
        // to be filled already and the loop has to run upwards.
        for (int i = 16; i < 64; ++i) {
            const uint32_t s0 = rotate(w[i - 15], 7) ^ rotate(w[i - 15], 18) ^ (w[i - 15] >> 3);
            const uint32_t s1 = rotate(w[i - 2], 17) ^ rotate(w[i - 2], 19) ^ (w[i - 2] >> 10);
            // The sums here and in the rounds are meant to wrap at 32 bits, which unsigned
            // arithmetic guarantees.
            w[i] = w[i - 16] + s0 + w[i - 7] + s1;
        }
        // The rounds work on a copy because the state from before the block is still needed for
        // the addition after them.
        auto v = h;
        for (int i = 0; i < 64; ++i) {
            // Both sums must be computed before the words are moved along: this one reads v[4] to
            // v[7], the next v[0] to v[2], all as the round found them.
            const uint32_t t1 = v[7] + (rotate(v[4], 6) ^ rotate(v[4], 11) ^ rotate(v[4], 25)) +
                                ((v[4] & v[5]) ^ (~v[4] & v[6])) + k[i] + w[i];
            const uint32_t t2 =
                (rotate(v[0], 2) ^ rotate(v[0], 13) ^ rotate(v[0], 22)) + ((v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]));
            // Moving from the top down lets each word take its neighbour's old value; upwards,
            // v[0] would be copied into all of them. Afterwards v[4] holds the old v[3], to which
            // t1 is added, and v[0] is replaced last.
            for (int j = 7; j > 0; --j) v[j] = v[j - 1];
            v[4] += t1;
            v[0] = t1 + t2;
        }
        // Adding, not replacing, is what chains this block to those before it.
        for (int i = 0; i < 8; ++i) h[i] += v[i];
    }
    // Room for 16 digits and the closing zero.
    char text[17];
    // Each word is padded to eight digits, so a word with leading zeros keeps its place and the
    // text stays 16 characters long, as the expected hashes are.
    std::snprintf(text, sizeof text, "%08x%08x", h[0], h[1]);
    return text;
}

// Built from the whole range, so zero bytes inside a member survive and comparisons cover its full
// length.
std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Asks the shell whether the tool can be found, with its output thrown away; status 0 means yes.
// The name goes into the command line unquoted, so it must be a plain word, as the tool names in
// these tests are.
bool Have(const char* program) {
    const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
    return std::system(command.c_str()) == 0;
}

// The environment variable wins over the folder beside the source tree. Nothing checks here that
// the folder exists: the tests that use it look first and skip, or pass over the case, when it is
// missing.
fs::path SharedArchives() {
    if (const char* shared = std::getenv("PEMBRIX_SHARED")) return fs::path(shared) / "archives";
    return fs::path(PEMBRIX_SOURCE_DIR) / ".." / "shared" / "archives";
}

// Gives each test a fresh folder of its own, so that archives, source trees and tool output of one
// test cannot be found by another. The helpers turn a pack's answers into plain strings and maps,
// which lets a whole outcome be compared in one expectation.
class PackReader : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "pack_reader_test_XXXXXX").string();
        // mkdtemp writes the chosen letters over the X's in the string itself, so the path is
        // valid only after this call; it is copied to top just below. The fatal check ends SetUp
        // before top is set when no folder could be made.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        top = pattern;
    }
    void TearDown() override {
        // With an error code remove_all reports a failure instead of throwing, so a folder that
        // cannot be removed does not fail a test that passed.
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }
    // Writes the members as top/pack.zip and opens it with the given limits. Every call writes the
    // same file, so a test that calls it again replaces its earlier pack and does not read from
    // that one any more. Failure to open is recorded with the reason but still returns null, so
    // callers must check the pointer before using it.
    std::unique_ptr<host::Pack> OpenZip(const std::vector<Member>& members, const host::PackLimits& limits = {}) {
        const fs::path path = top / "pack.zip";
        raw_zip::Write(path, raw_zip::Build(members));
        std::string error;
        auto pack = host::Pack::Open(path.string(), error, limits);
        EXPECT_NE(pack, nullptr) << error;
        return pack;
    }
    // The index of the member shown at that path, or -1.
    static int Find(const host::Pack& pack, const std::string& path) {
        // Compares the path byte for byte, in the form the pack shows: UTF-8, forward slashes, and
        // folders without a slash at the end, so "group" finds the folder. The index is the one
        // Read takes.
        for (size_t i = 0; i < pack.Members().size(); ++i)
            if (pack.Members()[i].path == path) return static_cast<int>(i);
        return -1;
    }
    // Reads the member at that path: its text, or "!" and the reason.
    static std::string ReadPath(host::Pack& pack, const std::string& path) {
        const int index = Find(pack, path);
        // Three outcomes share one string: this text for a path that is not listed, "!" and the
        // reason for a refused read, otherwise the content. A piece that itself began with "!"
        // could not be told from a refusal, so test data should not.
        if (index < 0) return "(not shown)";
        std::vector<uint8_t> bytes;
        std::string reason;
        if (!pack.Read(static_cast<size_t>(index), bytes, reason)) return "!" + reason;
        return Text(bytes);
    }
    // The notes keyed by member name, with the reason as the value. Notes on the archive itself
    // have the key "(archive)". Two notes under one name collapse into the later one, so where a
    // repeated note would matter the tests also check the length of LeftOut().
    static std::map<std::string, std::string> Reasons(const host::Pack& pack) {
        std::map<std::string, std::string> reasons;
        for (const host::LeftOutMember& note : pack.LeftOut())
            reasons[note.archive ? "(archive)" : note.name] = note.reason;
        return reasons;
    }
    fs::path top;
};

// All the bad members sit in one archive between good ones, with a good one at the very end, so
// the test also shows that no bad member stops the listing or takes a neighbour with it. The
// listing is checked before anything is read, since reading adds a note.
TEST_F(PackReader, EveryHostileMemberIsLeftOutAloneWithItsTrueReason) {
    // Its note is expected to show the first 120 letters and three dots, not all 300.
    const std::string longName(300, 'L');
    Member damaged{"DAMAGED.ANS", "these bytes have a wrong check sum", 0};
    // A wrong check sum cannot be seen from the listing, so this member is expected among those
    // shown and is refused only when it is read.
    damaged.crc = 0x12345678;
    // The third value is the ZIP method, 0 for stored, and the fourth the flags; bit 0 marks the
    // member as encrypted. Its data is plain text, so it is the flag alone that gets it left out.
    Member locked{"LOCKED.ANS", "secret", 0, 0x0001};
    // Method 80 is none the reader unpacks. The number is part of the expected reason, so the two
    // must be changed together.
    Member unknown{"ODD.ANS", "odd", 80};
    Member link{"LINK.ANS", "GOOD.ANS", 0};
    // The file type sits in the upper bits of the Unix mode: this one says symbolic link, and
    // 0020666 below a character device. The names and methods of both are ordinary, so the mode is
    // the sole ground for their reasons.
    link.unixMode = 0120777;
    Member device{"DEVICE", "", 0};
    device.unixMode = 0020666;
    // The flag promises UTF-8, but a lone 0x82 is not valid UTF-8. The name is then expected to be
    // read in code page 437, where 0x82 is é, and so shows as CAF and the bytes C3 A9.
    Member misflagged{"CAF\x82.ANS", "misflagged", 8, 0x0800};
    Member utf8{"\xC3\x9Cn\xC3\xAF.ANS", "unicode", 8, 0x0800};
    // Without the UTF-8 flag the byte 0x8E is read in code page 437 as Ä, shown as C3 84. The
    // member above holds real UTF-8 under the flag and must come through unchanged.
    Member cp437{"\x8E.ANS", "code page", 8};
    // The order matters: the first GOOD.ANS is the one kept, so the second one and the member that
    // uses GOOD.ANS as a folder must come after it. The shown list below follows this order too.
    auto pack = OpenZip({
        {"GOOD.ANS", "good piece"},
        {"group/nested/TWO.ANS", "nested piece"},
        {"win\\style\\THREE.ANS", "backslashes"},
        {"up/../FOUR.ANS", "up and back"},
        {"../evil.ans", "outside"},
        {"/etc/evil.ans", "absolute"},
        {"C:\\evil.ans", "drive letter"},
        {"a/../../evil2.ans", "up and out"},
        {"", "no name"},
        {longName, "long"},
        {"GOOD.ANS", "second of the name"},
        {"GOOD.ANS/inner.ans", "under a file"},
        {"ctl\x01.ans", "control"},
        link,
        device,
        locked,
        unknown,
        damaged,
        misflagged,
        utf8,
        cp437,
        {"LAST.ANS", "the last good one"},
    });
    ASSERT_NE(pack, nullptr);

    // "up/../FOUR.ANS" is absent here because its path comes back inside the archive, while
    // "a/../../evil2.ans" climbs one level above the top. The byte 1 in the control-character name
    // is noted as its code page 437 picture, ☺, so the note itself carries no control byte.
    const std::map<std::string, std::string> expected = {
        {"../evil.ans", "its path leads out of the archive"},
        {"/etc/evil.ans", "its path leads out of the archive"},
        {"C:\\evil.ans", "its path leads out of the archive"},
        {"a/../../evil2.ans", "its path leads out of the archive"},
        {"", "it has no name"},
        {std::string(120, 'L') + "...", "its name is too long"},
        {"GOOD.ANS", "its name is there twice"},
        {"GOOD.ANS/inner.ans", "a file and a folder have its name"},
        {"ctl\xE2\x98\xBA.ans", "its name holds a control character"},
        {"LINK.ANS", "it is a link"},
        {"DEVICE", "it is no plain file"},
        {"LOCKED.ANS", "it is encrypted"},
        {"ODD.ANS", "it is packed with a method this program cannot unpack (method 80)"},
    };
    // The whole map is compared, so an extra note fails as well as a missing one. DAMAGED.ANS is
    // not yet in it, as nothing has been read.
    EXPECT_EQ(Reasons(*pack), expected);

    // Folders get a slash here to tell them from files. They are listed although the archive has
    // no entries for them, each just before the first member inside it: "win\style\THREE.ANS"
    // brings "win/" and "win/style/". "up/" does not appear, since FOUR.ANS ends up at the top.
    std::vector<std::string> shown;
    for (const host::PackMember& member : pack->Members()) shown.push_back(member.path + (member.directory ? "/" : ""));
    const std::vector<std::string> expectedShown = {
        "GOOD.ANS", "group/", "group/nested/", "group/nested/TWO.ANS", "win/", "win/style/", "win/style/THREE.ANS",
        "FOUR.ANS", "DAMAGED.ANS", "CAF\xC3\xA9.ANS", "\xC3\x9Cn\xC3\xAF.ANS", "\xC3\x84.ANS", "LAST.ANS"};
    EXPECT_EQ(shown, expectedShown);

    EXPECT_EQ(ReadPath(*pack, "GOOD.ANS"), "good piece");
    EXPECT_EQ(ReadPath(*pack, "group/nested/TWO.ANS"), "nested piece");
    EXPECT_EQ(ReadPath(*pack, "win/style/THREE.ANS"), "backslashes");
    EXPECT_EQ(ReadPath(*pack, "FOUR.ANS"), "up and back");
    EXPECT_EQ(ReadPath(*pack, "DAMAGED.ANS"), "!its data is damaged (its check sum does not match)");
    EXPECT_EQ(ReadPath(*pack, "CAF\xC3\xA9.ANS"), "misflagged");
    EXPECT_EQ(ReadPath(*pack, "\xC3\x84.ANS"), "code page");
    EXPECT_EQ(ReadPath(*pack, "LAST.ANS"), "the last good one");
    // The damaged member is left out from then on, and noted once.
    EXPECT_EQ(ReadPath(*pack, "DAMAGED.ANS"), "!its data is damaged (its check sum does not match)");
    // A failed read appends its note after those made when the archive was opened.
    EXPECT_EQ(pack->LeftOut().back().name, "DAMAGED.ANS");
    // 13 notes from opening and one from the two reads of DAMAGED.ANS make 14. The map that
    // Reasons builds would hide a second note of the same name, so the list itself is counted.
    EXPECT_EQ(pack->LeftOut().size(), expected.size() + 1);
    std::vector<uint8_t> bytes;
    std::string reason;
    // A folder has an index like any member, and reading it must fail with a reason rather than
    // give empty content, which would look like an empty file.
    EXPECT_FALSE(pack->Read(static_cast<size_t>(Find(*pack, "group")), bytes, reason));
    EXPECT_EQ(reason, "it is a folder");
    EXPECT_EQ(pack->Members()[0].modified, 1011096000);  // 2002-01-15 12:00:00 as stored
}

// Info-ZIP's Unicode Path field names a member in UTF-8 when it was made
// for the name the header holds; a stale one is ignored.
TEST_F(PackReader, AUnicodePathFieldNamesTheMemberWhenItMatchesItsHeader) {
    // Builds the extra field: its number, the size of what follows, a version byte, the CRC-32 of
    // the header's name and the UTF-8 name. The size counts the version and the CRC as 5 bytes, so
    // the 9 bytes of "CAF\xC3\x89.ANS" give 14.
    auto unicodePath = [](const std::string& headerName, const std::string& utf8) {
        std::string field;
        raw_zip::Put16(field, 0x7075);
        raw_zip::Put16(field, static_cast<uint32_t>(5 + utf8.size()));
        field += '\x01';
        raw_zip::Put32(field, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(headerName.data()),
                                                          static_cast<uInt>(headerName.size()))));
        return field + utf8;
    };
    // The check sum in this field is that of the very name in the header, so the field's name
    // replaces it, and "CAFE?.ANS" is shown with its É.
    Member fresh{"CAFE?.ANS", "fresh"};
    fresh.extra = unicodePath("CAFE?.ANS", "CAF\xC3\x89.ANS");
    Member stale{"OLD\x82.ANS", "stale"};
    // The check sum belongs to "another name", as if the member had been renamed by a tool that
    // left the field alone. WRONG.ANS must not show; the header's own name is used, with its 0x82
    // read as é.
    stale.extra = unicodePath("another name", "WRONG.ANS");
    auto pack = OpenZip({fresh, stale});
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadPath(*pack, "CAF\xC3\x89.ANS"), "fresh");
    EXPECT_EQ(ReadPath(*pack, "OLD\xC3\xA9.ANS"), "stale");
}

// A directory that holds fewer entries than its end record counts keeps
// those it holds.
TEST_F(PackReader, ADirectoryShortOfItsCountKeepsItsMembers) {
    std::string bytes = raw_zip::Build({{"A.ANS", "a"}, {"B.ANS", "b"}});
    // The end record's counts (of this disk and in all) made 3.
    const size_t end = bytes.rfind("PK\x05\x06");
    // The counts are two bytes each with the low byte first, at 8 and 10 from the start of the end
    // record. Changing the low bytes alone turns 2 into 3. Both are changed so that they still
    // agree with each other.
    bytes[end + 8] = 3;
    bytes[end + 10] = 3;
    raw_zip::Write(top / "short.zip", bytes);
    std::string error;
    auto pack = host::Pack::Open((top / "short.zip").string(), error);
    ASSERT_NE(pack, nullptr) << error;
    EXPECT_EQ(pack->Members().size(), 2u);
    EXPECT_EQ(ReadPath(*pack, "B.ANS"), "b");
    // The missing third entry is one note about the archive, not about a member, as there is no
    // name to give.
    EXPECT_EQ(Reasons(*pack), (std::map<std::string, std::string>{
                                  {"(archive)", "the archive's directory is damaged after 2 members; the rest are missing"}}));
}

// Opening must succeed although three of the four members are bad: the listing comes from the
// directory, and the contradiction shows only when a member is unpacked. The last member shows
// that the pack can still be used after three failed reads.
TEST_F(PackReader, DataThatDoesNotMatchItsDirectoryIsDamaged) {
    Member liar{"LIAR.ANS", std::string(5000, 'x')};
    // The directory now claims 100 bytes where 5000 come out. Unpacking has to stop at the claim,
    // or the claimed size would be no guard for a caller.
    liar.size = 100;
    Member broken{"BROKEN.ANS", "", 8};
    // The length is given outright so that exactly these 38 bytes are the packed data.
    broken.packed = std::string("\xFF\xFF\xFF\xFF garbage that is no deflate stream", 38);
    Member shortStored{"SHORT.ANS", "stored", 0};
    // A stored member must have equal sizes; here 4 bytes are packed and 6 are claimed.
    shortStored.packed = "stor";
    auto pack = OpenZip({liar, broken, shortStored, {"OK.ANS", "fine"}});
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadPath(*pack, "LIAR.ANS"), "!its data is damaged (it unpacks to more than the 100 bytes its directory gives)");
    // Only the beginning is compared, because the words in the brackets depend on how the
    // unpacking fails.
    EXPECT_TRUE(ReadPath(*pack, "BROKEN.ANS").starts_with("!its data is damaged ("));
    EXPECT_EQ(ReadPath(*pack, "SHORT.ANS"), "!its data is damaged (its sizes differ, but it is stored)");
    EXPECT_EQ(ReadPath(*pack, "OK.ANS"), "fine");
}

// Four packs in turn, each aimed at one kind of limit: bytes for a member and for all reads, the
// ratio of one member, the ratio of the whole pack, and the number of members. Each time the
// members within the limits must still be there, and each reason must name the limit that was
// passed.
TEST_F(PackReader, LimitsLeaveOutOnlyTheMemberThatPassesThem) {
    host::PackLimits limits;
    // Chosen around the 40 KB members below: one of them fits in 64 KB, two make 80 KB and fit in
    // 100 KB, and a third would make 120 KB.
    limits.memberBytes = 64 * 1024;
    limits.totalBytes = 100 * 1024;
    limits.ratio = 10;
    Member lying{"LYING.BIN", std::string(200 * 1024, 'z')};
    // The claim of 1000 passes a check of the directory, so the output has to be counted as it is
    // unpacked. As it would reach 200 KB, the reason names the 64 KB limit and not the false size.
    lying.size = 1000;  // claims little, unpacks to more than the limit
    // Stored rather than packed below, so that the ratio of 10 plays no part in what happens to
    // these three.
    const std::string forty(40 * 1024, 'f');
    auto pack = OpenZip({{"HUGE.BIN", std::string(1 << 20, '\0')},
                         lying,
                         {"A.ANS", forty, 0},
                         {"B.ANS", forty, 0},
                         {"C.ANS", forty, 0},
                         {"SMALL.ANS", "small"}},
                        limits);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadPath(*pack, "HUGE.BIN"), "!it unpacks to more than 64 KB");
    EXPECT_EQ(ReadPath(*pack, "LYING.BIN"), "!it unpacks to more than 64 KB");
    EXPECT_EQ(ReadPath(*pack, "A.ANS"), forty);
    EXPECT_EQ(ReadPath(*pack, "B.ANS"), forty);
    // Read again, a member counts once.
    EXPECT_EQ(ReadPath(*pack, "A.ANS"), forty);
    // A and B have used 80 KB; reading A a second time must not make it 120, or this reason would
    // have come earlier. The refused member uses up nothing: the 5 bytes of SMALL.ANS still fit
    // afterwards.
    EXPECT_EQ(ReadPath(*pack, "C.ANS"), "!with the members read before it, the pack unpacks to more than 100 KB");
    EXPECT_EQ(ReadPath(*pack, "SMALL.ANS"), "small");

    // The ratio of a member over 1 MiB of output, against its own packed
    // bytes (the stored noise makes the pack large enough as a whole).
    limits = {};
    // The limits were reset to their defaults just above, so from here on the ratio is the one
    // that is tight.
    limits.ratio = 10;
    std::string noise(600 * 1024, '\0');
    uint32_t seed = 1;
    // A fixed seed makes the same bytes on every run. The top byte of each 32-bit state is taken,
    // as the low bits of such a generator repeat after a short period.
    for (char& c : noise) c = static_cast<char>((seed = seed * 1103515245 + 12345) >> 24);
    // The pack is a little over 600 KB, so about 3.6 MB in all is well under ten times its size
    // and the limit for the whole pack stays quiet. BOMB.BIN alone, 3 MiB of one letter, packs to
    // far less than a tenth of that.
    pack = OpenZip({{"BOMB.BIN", std::string(3 << 20, 'b')}, {"NOISE.BIN", noise, 0}, {"OK.ANS", "ok"}}, limits);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadPath(*pack, "BOMB.BIN"), "!it unpacks to more than 10 times its packed size");
    EXPECT_EQ(ReadPath(*pack, "OK.ANS"), "ok");

    // The ratio of the whole pack, against the pack's size: members under
    // 1 MiB each, counted together from the sizes the directory gives.
    std::vector<Member> many;
    // 900,000 bytes is below 1 MiB (1,048,576), so the ratio for one member does not apply and
    // just the sum can pass the limit. One member fits and two, 1,800,000 bytes, are too many for
    // ten times this pack's size.
    for (int i = 0; i < 20; ++i) many.push_back({"Z" + std::to_string(i) + ".BIN", std::string(900 * 1000, 'z')});
    pack = OpenZip(many, limits);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(ReadPath(*pack, "Z0.BIN"), std::string(900 * 1000, 'z'));
    // This limit is judged from the directory's sizes when the pack is opened, so the member is
    // not listed at all. The byte limits above work differently: there the member is listed and
    // the read is refused.
    EXPECT_EQ(ReadPath(*pack, "Z1.BIN"), "(not shown)");
    EXPECT_EQ(Reasons(*pack).at("Z19.BIN"), "with the members before it, the pack unpacks to more than 10 times its size");
    // Each of the 19 others gets its own note, although the reason is the same.
    EXPECT_EQ(pack->LeftOut().size(), 19u);

    // The member count: the first ones stay.
    limits = {};
    limits.members = 3;
    pack = OpenZip({{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"}}, limits);
    ASSERT_NE(pack, nullptr);
    EXPECT_EQ(pack->Members().size(), 3u);
    // The fourth and fifth members get no notes of their own; one note on the archive stands for
    // them, so a huge directory cannot make an equally long list of notes.
    EXPECT_EQ(Reasons(*pack), (std::map<std::string, std::string>{
                                  {"(archive)", "the archive holds more than 3 members; the rest are left out"}}));
}

TEST_F(PackReader, AnArchiveCutShortKeepsTheMembersBeforeTheDamage) {
    // All stored, all 3000 bytes and all with names of 5 letters, so every member takes the same
    // space and the places of the cuts can be calculated.
    const std::vector<Member> members = {{"A.ANS", std::string(3000, 'a'), 0},
                                         {"B.ANS", std::string(3000, 'b'), 0},
                                         {"C.ANS", std::string(3000, 'c'), 0},
                                         {"D.ANS", std::string(3000, 'd'), 0}};
    const std::string whole = raw_zip::Build(members);
    struct Case {
        size_t keep;
        std::vector<std::string> shown;
        std::string note;
    };
    // A local header is 30 fixed bytes and the name. Each member thus takes 3035 bytes, and the
    // four end at 12140, where the directory begins.
    const size_t header = 30 + 5;
    // The cuts in turn: at 10105, inside D's data; at 12140, just before the directory; at 12200,
    // inside the directory, which is then not used; at 45, inside A's data, which leaves nothing;
    // and at 6082, 12 bytes into C's header, before its name, so the note can only give the number
    // of members read.
    const std::vector<Case> cases = {
        {3 * (header + 3000) + 1000, {"A.ANS", "B.ANS", "C.ANS"},
         "the archive is cut short in \"D.ANS\"; the members after it are missing"},
        {4 * (header + 3000), {"A.ANS", "B.ANS", "C.ANS", "D.ANS"},
         "the archive is cut short: its directory is missing; its 4 members were found from their own headers"},
        {4 * (header + 3000) + 60, {"A.ANS", "B.ANS", "C.ANS", "D.ANS"},
         "the archive is cut short: its directory is missing; its 4 members were found from their own headers"},
        {header + 10, {}, "the archive is cut short in \"A.ANS\"; the members after it are missing"},
        {2 * (header + 3000) + 12, {"A.ANS", "B.ANS"}, "the archive is cut short after 2 members; the rest are missing"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keep);
        const fs::path path = top / "cut.zip";
        raw_zip::Write(path, whole.substr(0, c.keep));
        std::string error;
        auto pack = host::Pack::Open(path.string(), error);
        ASSERT_NE(pack, nullptr) << error;
        std::vector<std::string> shown;
        for (const auto& member : pack->Members()) shown.push_back(member.path);
        EXPECT_EQ(shown, c.shown);
        // Exactly one note, on the archive: the members lost to the cut are not listed one by one.
        EXPECT_EQ(Reasons(*pack), (std::map<std::string, std::string>{{"(archive)", c.note}}));
        // Content is checked as well as names, since a member found from its own header could be
        // given the wrong offset. The letter is the name's first one in lower case, 32 higher: 'A'
        // is 65 and 'a' 97.
        for (const std::string& name : shown) EXPECT_EQ(ReadPath(*pack, name), std::string(3000, name[0] + 32));
    }
}

// Refusal means a null pack and a reason; an archive that is valid but empty means a pack with no
// members and no notes. Callers can tell the two apart by the pointer alone.
TEST_F(PackReader, WhatIsNoArchiveIsRefusedAndAnEmptyZipIsEmpty) {
    struct Case {
        std::string name, bytes, error;
    };
    // The same text is refused in three ways by its name: as .zip it is judged as a ZIP, as .lzh
    // it goes to the general archive reader, whose own words are passed on, and as .txt it is not
    // tried at all.
    const std::vector<Case> cases = {
        {"text.zip", "just some text, no archive", "not a readable ZIP archive (its directory is missing)"},
        {"tiny.zip", "PK", "not a readable ZIP archive (it is too short)"},
        {"text.lzh", "just some text, no archive", "not a readable archive (Unrecognized archive format)"},
        {"text.txt", "just some text, no archive", "not an archive this program reads"},
    };
    for (const Case& c : cases) {
        raw_zip::Write(top / c.name, c.bytes);
        std::string error;
        EXPECT_EQ(host::Pack::Open((top / c.name).string(), error), nullptr) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
    std::string error;
    // A file that cannot be opened gives the system's words, which differ from those for a file
    // that opens and is no archive.
    EXPECT_EQ(host::Pack::Open((top / "missing.zip").string(), error), nullptr);
    EXPECT_EQ(error, "cannot open it: No such file or directory");

    raw_zip::Write(top / "empty.zip", raw_zip::Build({}));
    auto pack = host::Pack::Open((top / "empty.zip").string(), error);
    ASSERT_NE(pack, nullptr) << error;
    EXPECT_TRUE(pack->Members().empty());
    EXPECT_TRUE(pack->LeftOut().empty());
}

// The first header of an LHA pack of one 4-byte member "A", as LHA writes
// it at each level: for levels 0 and 1 the header's size and sum first.
std::string LhaHeader(int level, const std::string& method = "-lh5-") {
    // The packed size and the unpacked size come first, both 4 for the bytes "data", lowest byte
    // first. The length 13 is given because the text holds zero bytes, at which a plain C string
    // would end.
    const std::string sizes("\x04\0\0\0\x04\0\0\0\x26\x48\x24\x5e\x20", 13);
    // Level 2: the header's size, 26; level 3: the word size, then the
    // header's size, 32, after the CRC and the system. No extended header.
    if (level >= 2) {
        // The total must agree with the size the header states. Level 2: 2 size bytes, method 5,
        // sizes 13, level 1, CRC 2, system 1 and these 2 make 26. Level 3 has 8 bytes here instead
        // and comes to 32, the 0x20 they begin with.
        const std::string end = level == 2 ? std::string(2, '\0') : std::string("\x20\0\0\0\0\0\0\0", 8);
        return std::string(level == 2 ? "\x1a" : "\x04") + '\0' + method + sizes + static_cast<char>(level) +
               "\x12\x34M" + end + "data";
    }
    // The name's length and the name are two literals because "\x01A" in one would be read as a
    // single longer escape. At level 0 the body is 23 bytes; level 1 adds the system letter and
    // two zero bytes and makes 26.
    std::string body = method + sizes + static_cast<char>(level) + "\x01" "A" "\x12\x34";
    if (level == 1) body += std::string("M\0\0", 3);
    uint8_t sum = 0;
    // The sum of all body bytes, kept to its low 8 bits. The casts keep bytes above 0x7F from
    // counting as negative values.
    for (const char c : body) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(c));
    // Neither the size nor the sum covers these two leading bytes themselves, and the member's
    // data after the header is left out of both.
    return std::string(1, static_cast<char>(body.size())) + static_cast<char>(sum) + body + "data";
}

TEST_F(PackReader, PackFilesAreKnownByTheirMagicBytesThenByTheirNames) {
    // Just long enough: the five letters at 0x8001 end at the file's last byte, so a test for them
    // must also work when nothing follows.
    std::string iso(0x8006, '\0');
    iso.replace(0x8001, 5, "CD001");
    std::string badSum = LhaHeader(1);
    // The file differs from lha1.dat in this one byte, so it is the check of the sum alone that
    // makes the answers differ.
    badSum[1] = static_cast<char>(badSum[1] + 1);
    struct Case {
        std::string name, bytes;
        bool pack;
    };
    // Three groups. The .dat and .img files have names that say nothing, so their bytes must
    // decide; the "named" ones have bytes that say nothing, so the ending must, in any letter
    // case; the rest are neither, and several begin much as an archive would. "zip" without a dot
    // has no ending and is no pack.
    const std::vector<Case> cases = {
        {"art.dat", "PK\x03\x04 rest", true},
        {"empty.dat", std::string("PK\x05\x06", 4) + std::string(18, '\0'), true},
        {"rar.dat", std::string("Rar!\x1a\x07\x00", 7), true},
        {"rar5.dat", std::string("Rar!\x1a\x07\x01\x00", 8), true},
        {"7z.dat", "7z\xbc\xaf\x27\x1c\x00\x04", true},
        {"lha0.dat", LhaHeader(0), true},
        {"lha1.dat", LhaHeader(1), true},
        {"lha2.dat", LhaHeader(2), true},
        {"lha3.dat", LhaHeader(3), true},
        {"larc.dat", LhaHeader(0, "-lzs-"), true},
        {"cd.img", iso, true},
        {"named.LZH", "no magic here", true},
        {"named.Zip", "no magic here", true},
        {"named.7z", "no magic here", true},
        {"named.TGZ", "no magic here", true},
        {"named.tar.zst", "no magic here", true},
        {"named.arj", "no magic here", true},
        {"named.ark", "no magic here", true},
        {"gzip.dat", "\x1f\x8b\x08\x00 rest", true},
        {"xz.dat", std::string("\xfd" "7zXZ\0 rest", 10), true},
        {"arc.dat", std::string("\x1a\x08PIECE.ANS\0\0\0\0", 16) + std::string(20, '\x01'), true},
        {"ace.dat", "xxxxxxx**ACE**rest", true},
        {"piece.ans", "no magic here", false},
        {"zip", "no magic here", false},
        // Art that begins like an archive kind does, but is none.
        {"sauce.ans", "\x1aSAUCE00 only a record" + std::string(120, ' '), false},
        {"escape.ans", "\x1b[0m\x1b[1;33mHA ZOO arc", false},
        {"arcish.ans", "\x1a\x02 not a name field at all", false},
        {"backtick.asc", "`\xea but too short", false},
        {"dated.nfo", "070707 was the day the release came out, and the text goes on", false},
        {"box.ans", "\xc7q\xc4\xc4\xc4\xb6 a frame", false},
        // BIN screens, whose first cells begin like compress and ARC.
        {"down.bin", "\x1f\x9d" + std::string(40, 'A'), false},
        {"cells.bin", std::string("\x1a\x01\x41\x00", 4) + [] {
             std::string cells;
             // Character and colour pairs as a BIN screen holds them; 20 of them make 40 bytes
             // after the first four, so the file is not turned down merely for being short.
             for (int i = 0; i < 20; ++i) cells += "\xdb\x4f";
             return cells;
         }(), false},
        // A first line of dashes, and a BIN screen whose cells begin the
        // same way (a blank line of NUL cells after them), are no LHA pack;
        // nor is a header whose sum is wrong.
        {"dashes.ans", "  -lz-- a line of dashes --------------------\r\n", false},
        {"dashes.bin", std::string("  -lz5- -\x07-\x07", 12) + std::string(40, '\0'), false},
        {"badsum.lzh.dat", badSum, false},
    };
    for (const Case& c : cases) {
        raw_zip::Write(top / c.name, c.bytes);
        EXPECT_EQ(host::IsPackFile((top / c.name).string()), c.pack) << c.name;
    }
    // An ending alone is not enough: the path has to be a plain file.
    fs::create_directories(top / "folder.zip");
    EXPECT_FALSE(host::IsPackFile((top / "folder.zip").string()));
    // Opening a pipe for reading waits until something writes to it, and nothing does here. The
    // kind of file must therefore be found out before the open; otherwise this test would hang
    // instead of failing.
    ASSERT_EQ(mkfifo((top / "pipe.zip").c_str(), 0600), 0);
    EXPECT_FALSE(host::IsPackFile((top / "pipe.zip").string()));
    std::string error;
    EXPECT_EQ(host::Pack::Open((top / "pipe.zip").string(), error), nullptr);
    EXPECT_EQ(error, "it is no file");
    EXPECT_FALSE(host::IsPackFile((top / "missing.zip").string()));
}

// Works on a list made by hand, as the notes depend on nothing but the list and the switch. Seven
// member notes are two more than the five that are shown, and the archive's note comes last.
TEST_F(PackReader, NotesListFiveMembersThenCountTheRestByReason) {
    std::vector<host::LeftOutMember> leftOut;
    for (int i = 0; i < 6; ++i) leftOut.push_back({"E" + std::to_string(i), "it is encrypted", false});
    leftOut.push_back({"M", "it is packed with a method this program cannot unpack (method 80)", false});
    leftOut.push_back({"", "the archive is cut short after 7 members; the rest are missing", true});
    // The short form. The archive's note does not count among the five and is kept in full. The
    // last line counts the 7 members by reason, and the bracketed method number is dropped there,
    // so members that differ only in the method are counted together.
    const std::vector<std::string> few = host::LeftOutNotes(leftOut, false);
    const std::vector<std::string> expected = {
        "\"E0\" left out: it is encrypted",
        "\"E1\" left out: it is encrypted",
        "\"E2\" left out: it is encrypted",
        "\"E3\" left out: it is encrypted",
        "\"E4\" left out: it is encrypted",
        "the archive is cut short after 7 members; the rest are missing",
        "7 members left out in all: 6 as \"it is encrypted\", 1 as \"it is packed with a method this program "
        "cannot unpack\" (--all-notes lists every one)",
    };
    EXPECT_EQ(few, expected);
    // The long form has one line for each of the 8 entries in their own order, and no closing
    // count, as nothing was held back.
    const std::vector<std::string> all = host::LeftOutNotes(leftOut, true);
    ASSERT_EQ(all.size(), 8u);
    EXPECT_EQ(all[6], "\"M\" left out: it is packed with a method this program cannot unpack (method 80)");
    EXPECT_EQ(all[7], "the archive is cut short after 7 members; the rest are missing");
    // Two members fit within the five, so the short form adds no closing count either.
    leftOut.resize(2);
    EXPECT_EQ(host::LeftOutNotes(leftOut, false).size(), 2u);
}

// Four threads read all 64 members of one shared pack at the same time. Content from another
// thread's member or a half-filled buffer would show as a wrong size or a wrong first letter.
TEST_F(PackReader, MembersReadOnSeveralThreadsAtOnceComeOutWhole) {
    std::vector<Member> members;
    // Each size is used once, 20000 to 20063, so a mix-up shows in the size even where the letters
    // repeat after 26 members.
    for (int i = 0; i < 64; ++i)
        members.push_back({"P" + std::to_string(i) + ".ANS", std::string(20000 + i, static_cast<char>('A' + i % 26))});
    auto pack = OpenZip(members);
    ASSERT_NE(pack, nullptr);
    std::vector<std::thread> threads;
    // One counter for each thread, so the threads write to separate elements and need no lock;
    // they are read after all have been joined.
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (size_t i = 0; i < pack->Members().size(); ++i) {
                std::vector<uint8_t> bytes;
                std::string reason;
                // The threads start 16 members apart and wrap round, so at any moment they tend to
                // want different members, and each still reads all 64.
                const size_t index = (i + t * 16) % pack->Members().size();
                // The order of the conditions matters: bytes[0] is looked at only once the size
                // has been found right, since a failed read may leave nothing to index.
                if (!pack->Read(index, bytes, reason) || bytes.size() != 20000 + index ||
                    bytes[0] != 'A' + index % 26)
                    ++wrong[t];
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// The ZIP methods other archivers write, read back.
TEST_F(PackReader, EveryZipMethodTheSceneUsedIsRead) {
    // Without the tool there is nothing to read, so the test is reported as skipped and not as
    // passed.
    if (!Have("7zz")) GTEST_SKIP() << "no 7zz (package 7zip)";
    std::string piece;
    // The colour and the number change from line to line, which gives the methods repeated text
    // with differences, and not one long run.
    for (int line = 0; line < 400; ++line) piece += "\x1b[1;3" + std::to_string(line % 8) + "m line " + std::to_string(line) + "\r\n";
    raw_zip::Write(top / "PIECE.ANS", piece);
    for (const char* method : {"Deflate", "Deflate64", "BZip2", "LZMA", "XZ", "PPMd"}) {
        SCOPED_TRACE(method);
        const fs::path zip = top / (std::string(method) + ".zip");
        // The command changes into the folder first, so the archive holds the bare name PIECE.ANS
        // that is looked up below, without the temporary path.
        const std::string command = "cd '" + top.string() + "' && 7zz a -tzip -mm=" + method + " '" + zip.string() +
                                    "' PIECE.ANS >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string error;
        auto pack = host::Pack::Open(zip.string(), error);
        ASSERT_NE(pack, nullptr) << error;
        EXPECT_EQ(ReadPath(*pack, "PIECE.ANS"), piece);
    }
    if (Have("zstd")) {
        raw_zip::Write(top / "piece.raw", piece);
        const std::string command = "zstd -q -f -o '" + (top / "piece.zst").string() + "' '" + (top / "piece.raw").string() + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::ifstream in(top / "piece.zst", std::ios::binary);
        // Method 93 is Zstandard. The frame comes from the zstd tool and goes in as the ready
        // packed bytes, while the plain text is kept beside it as what must come out.
        Member zstd{"PIECE.ANS", piece, 93};
        zstd.packed = std::string(std::istreambuf_iterator<char>(in), {});
        auto pack = OpenZip({zstd});
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(ReadPath(*pack, "PIECE.ANS"), piece);
    }
}

TEST_F(PackReader, SevenZipAndIsoImagesShowTheirFoldersAndLeaveOutLinks) {
    if (!Have("7zz")) GTEST_SKIP() << "no 7zz (package 7zip)";
    fs::create_directories(top / "tree" / "GROUP" / "SUB");
    // Every file has its own size and letter, so a piece taken from the wrong place in a solid
    // archive cannot pass for the right one.
    for (int i = 0; i < 5; ++i) raw_zip::Write(top / "tree" / "GROUP" / ("P" + std::to_string(i) + ".ANS"), std::string(5000 + i, 'a' + i));
    raw_zip::Write(top / "tree" / "GROUP" / "SUB" / "DEEP.ANS", "deep");
    raw_zip::Write(top / "tree" / "GROUP" / "\xC3\x9Cn\xC3\xAF.ANS", "unicode");
    // The link points far outside the tree. It is to be noted by name and neither followed nor
    // shown, so it does not matter what lies at its target.
    fs::create_symlink("../../../../etc/passwd", top / "tree" / "GROUP" / "PASSWD");
    // -snl stores the link as a link rather than the file behind it, and -ms=on packs the members
    // into one solid stream, which makes reading them in reverse a real test.
    const std::string make7z = "cd '" + (top / "tree").string() + "' && 7zz a -snl -ms=on '" + (top / "pack.7z").string() +
                               "' GROUP >/dev/null 2>&1";
    ASSERT_EQ(std::system(make7z.c_str()), 0);
    std::vector<fs::path> images = {top / "pack.7z"};
    if (Have("genisoimage")) {
        // The link is taken away before the image is made, which is why the ISO is expected to
        // leave nothing out while the 7z has one note.
        fs::remove(top / "tree" / "GROUP" / "PASSWD");
        const std::string makeIso = "genisoimage -quiet -R -J -o '" + (top / "pack.iso").string() + "' '" +
                                    (top / "tree").string() + "' 2>/dev/null";
        ASSERT_EQ(std::system(makeIso.c_str()), 0);
        images.push_back(top / "pack.iso");
    }
    for (const fs::path& image : images) {
        SCOPED_TRACE(image.filename().string());
        std::string error;
        auto pack = host::Pack::Open(image.string(), error);
        ASSERT_NE(pack, nullptr) << error;
        EXPECT_GE(Find(*pack, "GROUP"), 0);
        // Checked through the flag, as the path alone does not tell a folder from a file.
        EXPECT_TRUE(pack->Members()[Find(*pack, "GROUP")].directory);
        // Backwards through a solid archive: the reader opens it afresh.
        for (int i = 4; i >= 0; --i)
            EXPECT_EQ(ReadPath(*pack, "GROUP/P" + std::to_string(i) + ".ANS"), std::string(5000 + i, 'a' + i));
        EXPECT_EQ(ReadPath(*pack, "GROUP/SUB/DEEP.ANS"), "deep");
        EXPECT_EQ(ReadPath(*pack, "GROUP/\xC3\x9Cn\xC3\xAF.ANS"), "unicode");
        if (image.extension() == ".7z") {
            EXPECT_EQ(Reasons(*pack), (std::map<std::string, std::string>{{"GROUP/PASSWD", "it is a link"}}));
        } else {
            EXPECT_TRUE(pack->LeftOut().empty());
        }
    }
}

// Encryption can cover the data or the list of names as well. In both cases the pack opens without
// asking for a password; the notes tell the user why pieces are missing.
TEST_F(PackReader, EncryptedMembersAndDirectoriesAreNamedSo) {
    if (!Have("7zz")) GTEST_SKIP() << "no 7zz (package 7zip)";
    fs::create_directories(top / "tree" / "GRP");
    raw_zip::Write(top / "tree" / "GRP" / "IN.ANS", "secret piece");
    struct Case {
        std::string archive, switches;
        std::map<std::string, std::string> leftOut;
    };
    // Shared by the three archives whose names can still be read. The folder GRP has no data to
    // encrypt and must not appear among the notes.
    const std::map<std::string, std::string> members = {{"GRP/IN.ANS", "it is encrypted"}};
    const std::vector<Case> cases = {
        {"zipcrypto.zip", "-tzip -mem=ZipCrypto", members},
        {"aes.zip", "-tzip -mem=AES256", members},
        {"data.7z", "-t7z", members},
        {"headers.7z", "-t7z -mhe=on", {{"(archive)", "the archive's directory is encrypted; its members cannot be listed"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.archive);
        const std::string command = "cd '" + (top / "tree").string() + "' && 7zz a -bd -psecret " + c.switches + " '" +
                                    (top / c.archive).string() + "' GRP >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
        std::string error;
        auto pack = host::Pack::Open((top / c.archive).string(), error);
        ASSERT_NE(pack, nullptr) << error;
        EXPECT_EQ(Reasons(*pack), c.leftOut);
    }
}

// The real archives of the shared folder, with their members' sizes and
// hashes from its README.
TEST_F(PackReader, RealArchivesOfEveryFormatReadAsTheirReadmeSays) {
    // Both the folder and unzip are needed for the full set, so either one missing skips the whole
    // test.
    const fs::path shared = SharedArchives();
    if (!fs::is_directory(shared)) GTEST_SKIP() << "no " << shared;
    if (!Have("unzip")) GTEST_SKIP() << "no unzip";
    struct Expected {
        std::string path;
        uint64_t size;
        std::string hash;
    };
    struct Case {
        std::string file;
        std::vector<Expected> members;
        std::map<std::string, std::string> leftOut;
    };
    // Each member is given by path, unpacked size and the first 16 digits of its SHA-256. The
    // third part of a case holds the links that must be left out; where it is empty, a single note
    // fails the case.
    const std::vector<Case> cases = {
        {"pkzip1-implode-1990.zip",
         {{"EDIT.ZIP", 23303, "9ef5330057374ca3"},
          {"4MAP.DOC", 16100, "e3c52409310b82ef"},
          {"4MAP.EXE", 2752, "914be5665cafac2d"},
          {"PUTMAP.EXE", 18551, "a75587522aa4d6dd"},
          {"MAPDEF", 2028, "a5293719dbf87bf0"}},
         {}},
        {"implode-small.zip", {{"I.BIN", 2048, "c2e6cb5fe5aa0805"}}, {}},
        {"lha-header2.lzh",
         {{"file1", 60, "d0c504f06bbd64d1"}, {"file2", 78, "60f47caf717b06cf"}},
         {{"dir2/symlink1", "it is a link"}, {"dir2/symlink2", "it is a link"}}},
        {"rar4.rar",
         {{"test.txt", 20, "5a5f16e01faf8adf"}, {"testdir/test.txt", 20, "5a5f16e01faf8adf"}},
         {{"testlink", "it is a link"}}},
        {"rar5-stored.rar", {{"helloworld.txt", 29, "fef9ad8cf601b43f"}}, {}},
        {"7z-lzma1.7z", {{"file1", 2844, "ea4bf20fca5f0768"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        std::string error;
        auto pack = host::Pack::Open((shared / c.file).string(), error);
        ASSERT_NE(pack, nullptr) << error;
        EXPECT_TRUE(host::IsPackFile((shared / c.file).string()));
        // Read last to first, and each twice.
        for (int round = 0; round < 2; ++round) {
            for (auto member = c.members.rbegin(); member != c.members.rend(); ++member) {
                const int index = Find(*pack, member->path);
                ASSERT_GE(index, 0) << member->path;
                // The size in the listing is compared before anything is read, so it has to come
                // from the archive's own records.
                EXPECT_EQ(pack->Members()[index].size, member->size);
                std::vector<uint8_t> bytes;
                std::string reason;
                ASSERT_TRUE(pack->Read(static_cast<size_t>(index), bytes, reason)) << member->path << ": " << reason;
                EXPECT_EQ(bytes.size(), member->size);
                EXPECT_EQ(Sha256Prefix(bytes), member->hash) << member->path;
            }
        }
        EXPECT_EQ(Reasons(*pack), c.leftOut);
    }
    // Cut short, the members before the damage stay.
    struct Cut {
        std::string file;
        size_t keep;
        std::vector<std::string> shown;
    };
    // Each cut falls after the first file, so that file stays and the later ones go. The LHA pack
    // also keeps the folders dir and dir2, which the listing had met by then.
    for (const Cut& cut : std::vector<Cut>{{"rar4.rar", 200, {"test.txt"}},
                                           {"lha-header2.lzh", 300, {"dir", "dir2", "file1"}}}) {
        SCOPED_TRACE(cut.file);
        std::ifstream in(shared / cut.file, std::ios::binary);
        std::string bytes(std::istreambuf_iterator<char>(in), {});
        raw_zip::Write(top / cut.file, bytes.substr(0, cut.keep));
        std::string error;
        auto pack = host::Pack::Open((top / cut.file).string(), error);
        ASSERT_NE(pack, nullptr) << error;
        std::vector<std::string> shown;
        for (const auto& member : pack->Members()) shown.push_back(member.path);
        EXPECT_EQ(shown, cut.shown);
        ASSERT_FALSE(pack->LeftOut().empty());
        EXPECT_TRUE(pack->LeftOut().back().archive);
        // Only the beginning is fixed; the number of members and the reader's own words after it
        // differ between the formats.
        EXPECT_TRUE(pack->LeftOut().back().reason.starts_with("the archive is damaged or cut short after "))
            << pack->LeftOut().back().reason;
        if (cut.file == "rar4.rar") {
            // test.txt lies wholly before the cut at 200 bytes, so its content must be complete
            // and not merely listed.
            EXPECT_EQ(ReadPath(*pack, "test.txt"), "test text document\r\n");
        }
    }

    // The 1990 pack's DOS times as stored.
    std::string error;
    auto pack = host::Pack::Open((shared / "pkzip1-implode-1990.zip").string(), error);
    ASSERT_NE(pack, nullptr);
    const time_t stamp = pack->Members()[Find(*pack, "4MAP.DOC")].modified;
    struct tm fields {};
    // DOS times carry no time zone. Taking the fields apart as UTC gives back the stored date on
    // any machine; with local time the day could move by one.
    gmtime_r(&stamp, &fields);
    EXPECT_EQ(fields.tm_year + 1900, 1990);
    EXPECT_EQ(fields.tm_mon + 1, 11);
    EXPECT_EQ(fields.tm_mday, 16);
}

// The members that need unzip are unpacked together; one whose check sum
// fails among them is left out alone, and those after it still read.
TEST_F(PackReader, ADamagedImplodedMemberAmongOthersIsLeftOutAlone) {
    const fs::path shared = SharedArchives();
    if (!fs::is_directory(shared) || !Have("unzip")) GTEST_SKIP() << "no shared archives or no unzip";
    std::ifstream in(shared / "pkzip1-implode-1990.zip", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The check sum the central directory gives 4MAP.DOC, changed.
    const size_t name = bytes.rfind("4MAP.DOC");
    ASSERT_NE(name, std::string::npos);
    // An entry has 46 fixed bytes before its name. The mark at its start proves that the right
    // occurrence was found before a byte is changed.
    ASSERT_EQ(bytes.compare(name - 46, 4, "PK\x01\x02"), 0);
    // The check sum begins 16 bytes into the entry. Exclusive-or with a value other than zero is
    // sure to change the byte, whatever it was.
    bytes[name - 46 + 16] ^= 0x55;
    raw_zip::Write(top / "damaged.zip", bytes);
    std::string error;
    auto pack = host::Pack::Open((top / "damaged.zip").string(), error);
    ASSERT_NE(pack, nullptr) << error;
    // In archive order, with the damaged member second, so the three after it show that the joint
    // unpacking goes on past the failure. A value is either a hash or "!" and the reason.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"EDIT.ZIP", "9ef5330057374ca3"}, {"4MAP.DOC", "!its data is damaged (its check sum does not match)"},
        {"4MAP.EXE", "914be5665cafac2d"}, {"PUTMAP.EXE", "a75587522aa4d6dd"}, {"MAPDEF", "a5293719dbf87bf0"}};
    for (const auto& [path, result] : expected) {
        std::vector<uint8_t> data;
        std::string reason;
        const int index = Find(*pack, path);
        ASSERT_GE(index, 0) << path;
        EXPECT_EQ(pack->Read(static_cast<size_t>(index), data, reason) ? Sha256Prefix(data) : "!" + reason, result)
            << path;
    }
}

// The helper's output is bounded: a member whose directory claims little
// is stopped once it passes the limit.
TEST_F(PackReader, AnImplodedMemberStopsAtTheLimitWhateverItsDirectorySays) {
    const fs::path shared = SharedArchives();
    if (!fs::is_directory(shared) || !Have("unzip")) GTEST_SKIP() << "no shared archives or no unzip";
    std::ifstream in(shared / "implode-small.zip", std::ios::binary);
    std::string bytes(std::istreambuf_iterator<char>(in), {});
    // The central directory's size of I.BIN (2048) made 1024.
    const size_t central = bytes.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    // The unpacked size is at 24 in the entry, lowest byte first: 1024 is 0x0400, so the bytes are
    // 00 and 04. The two upper bytes are zero already, as the true size is 2048.
    bytes[central + 24] = static_cast<char>(1024 & 0xFF);
    bytes[central + 25] = static_cast<char>(1024 >> 8);
    raw_zip::Write(top / "liar.zip", bytes);
    host::PackLimits limits;
    // The limit equals the false claim, so a check of the directory lets the member through and
    // only counting the output, 2048 bytes in truth, can stop it.
    limits.memberBytes = 1024;
    std::string error;
    auto pack = host::Pack::Open((top / "liar.zip").string(), error, limits);
    ASSERT_NE(pack, nullptr) << error;
    EXPECT_EQ(ReadPath(*pack, "I.BIN"), "!it unpacks to more than 1 KB");
    pack = host::Pack::Open((top / "liar.zip").string(), error);
    ASSERT_NE(pack, nullptr) << error;
    // Opened again with the default limits, the same member passes the limit but not its own
    // claim, and so the reason is a different one.
    EXPECT_EQ(ReadPath(*pack, "I.BIN"), "!its data is damaged (it unpacks to more than the 1024 bytes its directory gives)");
}

// ---- Every member checked, every kind read or refused by name.

// Runs a command in the test's folder; false when it fails.
bool Shell(const fs::path& folder, const std::string& command) {
    // The redirection belongs to the last command of a chain, so earlier ones may still print. The
    // folder stands in single quotes and must not contain one.
    const std::string line = "cd '" + folder.string() + "' && " + command + " >/dev/null 2>&1";
    return std::system(line.c_str()) == 0;
}

// A file that cannot be opened gives an empty string, so callers first make sure that it exists.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A piece of art long enough to be packed by every method.
std::string Piece(int lines, int seed) {
    // The same arguments always give the same text, so a test can build its expected content again
    // instead of keeping it. The seed changes the colours and the words, which tells two pieces of
    // equal length apart.
    std::string piece;
    for (int line = 0; line < lines; ++line)
        piece += "\x1b[1;3" + std::to_string((line + seed) % 8) + "m line " + std::to_string(line) + " of piece " +
                 std::to_string(seed) + "\r\n";
    return piece;
}

// RAR 5 archives written byte by byte (no Debian tool writes RAR): one
// stored member, its CRC-32 and its BLAKE2sp as the test says.
std::string Vint(uint64_t value) {
    // Seven bits a byte, the lowest first, with the top bit set on all but the last. 1440 is 11
    // times 128 and 32, so it becomes A0 0B. The loop tests at its end so that 0 still gives one
    // byte.
    std::string out;
    do {
        const uint8_t byte = value & 0x7F;
        value >>= 7;
        out += static_cast<char>(byte | (value ? 0x80 : 0));
    } while (value);
    return out;
}

std::string Rar5Block(const std::string& body) {
    // The size counts the body alone, while the check sum covers the size and the body. Data that
    // follows a block is in neither, so damaged data leaves the headers valid.
    const std::string sized = Vint(body.size()) + body;
    std::string block;
    raw_zip::Put32(block, static_cast<uint32_t>(
                              crc32(0, reinterpret_cast<const Bytef*>(sized.data()), static_cast<uInt>(sized.size()))));
    return block + sized;
}

std::string Rar5Stored(const std::string& name, const std::string& data, std::optional<uint32_t> crc,
                       const std::string& blake2sp) {
    std::string archive("Rar!\x1a\x07\x01\x00", 8);
    archive += Rar5Block(Vint(1) + Vint(0) + Vint(0));  // main header: no flags
    std::string extra;
    if (!blake2sp.empty()) {
        // The record is 34 bytes with a 32-byte hash, and its own length goes before it, which
        // makes the extra part 35. Without a hash it stays empty and leaves no trace in the
        // header.
        const std::string record = Vint(2) + Vint(0) + blake2sp;  // file hash, BLAKE2sp
        extra = Vint(record.size()) + record;
    }
    // Bit 0 says that an extra part follows, bit 1 that data follows. The sizes of both come next
    // in this order, so the flags and the sizes must be written under the same conditions.
    std::string file = Vint(2) + Vint((extra.empty() ? 0 : 1) | 2);
    if (!extra.empty()) file += Vint(extra.size());
    file += Vint(data.size());
    // The 4 announces the check sum, which then stands right after the attributes. If the flag and
    // the field did not go together, every later field would be read from the wrong place. The
    // data size appears twice because a stored member is equally long packed and unpacked.
    file += Vint(crc ? 4 : 0) + Vint(data.size()) + Vint(0x20);
    if (crc) raw_zip::Put32(file, *crc);
    file += Vint(0) + Vint(0) + Vint(name.size()) + name + extra;  // stored, Windows
    archive += Rar5Block(file) + data;
    // The closing block; without it the archive would end as one that has been cut short does.
    archive += Rar5Block(Vint(5) + Vint(0) + Vint(0));
    return archive;
}

std::string Hex(const std::string& hex) {
    std::string bytes;
    // Takes two digits at a time, so a single digit left at the end is dropped. A character that
    // is no hex digit at the start of a pair makes stoi throw.
    for (size_t i = 0; i + 1 < hex.size(); i += 2) bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

TEST_F(PackReader, RarFiveIsHeldAgainstItsCrcAndItsBlakeTwoSp) {
    // 1440 bytes, over the eight leaves of the tree; its BLAKE2sp as
    // Python's hashlib.blake2s computes it with BLAKE2sp's parameters.
    const std::string data = [] {
        std::string text;
        for (int i = 0; i < 40; ++i) text += "hello blake2sp from a RAR 5 member\r\n";
        return text;
    }();
    const std::string blake = Hex("e6471e14d4da631b11ddec30b7dd4d820d4704ccbe95e999ecbd11989bbe996c");
    const auto crc = static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
    std::string damaged = data;
    // Both checks were made from the undamaged data, so one flipped bit must fail either of them.
    // The length stays the same and gives no hint.
    damaged[700] ^= 1;
    struct Case {
        std::string label, stored;
        std::string expected;
    };
    const std::string bad = "!its data is damaged (its check sum does not match)";
    // The second and fourth cases carry no CRC, so they pass only if the BLAKE2sp is really
    // computed: ignoring it would let the damaged data through. The last one shows that the CRC is
    // enough without it.
    const std::vector<Case> cases = {
        {"both checks", Rar5Stored("M.ANS", data, crc, blake), data},
        {"BLAKE2sp alone", Rar5Stored("M.ANS", data, std::nullopt, blake), data},
        {"damaged, both", Rar5Stored("M.ANS", damaged, crc, blake), bad},
        {"damaged, BLAKE2sp alone", Rar5Stored("M.ANS", damaged, std::nullopt, blake), bad},
        {"damaged, CRC alone", Rar5Stored("M.ANS", damaged, crc, ""), bad},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        raw_zip::Write(top / "made.rar", c.stored);
        std::string error;
        auto pack = host::Pack::Open((top / "made.rar").string(), error);
        ASSERT_NE(pack, nullptr) << error;
        EXPECT_EQ(ReadPath(*pack, "M.ANS"), c.expected);
    }
}

// One byte changed in a member's data, in every format the drive reads:
// the member is left out when it is read, nothing of it comes back, and
// the pack's other members still read.
TEST_F(PackReader, OneChangedByteLeavesItsMemberOutInEveryFormat) {
    const fs::path shared = SharedArchives();
    const std::string first = Piece(300, 1), second = Piece(200, 2);
    fs::create_directories(top / "tree");
    raw_zip::Write(top / "tree" / "FIRST.ANS", first);
    raw_zip::Write(top / "tree" / "SECOND.ANS", second);
    // A case names either an archive written below, a command that makes one, or a shared archive.
    // An empty expected text means that the content before the change is not compared.
    struct Case {
        std::string label;
        std::string archive;  // in top, or made by the command
        std::string command;  // run in top/tree; empty for a shared archive
        std::string member;
        std::string expected;  // the member's text when undamaged
        // Where to change a byte: just after the text, or at this share of
        // the file (for packed data).
        std::string after;
        double share = 0;
    };
    const std::string shown = "its data is damaged";
    std::vector<Case> cases = {
        {"ZIP stored", "stored.zip", "", "FIRST.ANS", first, "line 150 of piece 1", 0},
        {"ZIP deflated", "deflated.zip", "", "FIRST.ANS", first, "", 0.25},
        {"tar.gz", "pack.tar.gz", "tar -czf ../pack.tar.gz FIRST.ANS SECOND.ANS", "FIRST.ANS", first, "", 0.4},
        {"ARJ stored", "stored.arj", "arj a -m0 ../stored.arj FIRST.ANS SECOND.ANS", "FIRST.ANS", first,
         "line 150 of piece 1", 0},
        {"ARJ packed", "packed.arj", "arj a -m1 ../packed.arj FIRST.ANS SECOND.ANS", "FIRST.ANS", first, "", 0.2},
        {"7z", "pack.7z", "7zz a -ms=off ../pack.7z FIRST.ANS SECOND.ANS", "FIRST.ANS", first, "", 0.2},
        {"LHA", "lha-header2.lzh", "", "file1", "", "", 0},
        {"RAR 4", "rar4.rar", "", "test.txt", "test text document\r\n", "test text", 0},
        {"RAR 5", "rar5-stored.rar", "", "helloworld.txt", "hello libarchive test suite!\n", "hello lib", 0},
    };
    raw_zip::Write(top / "stored.zip", raw_zip::Build({{"FIRST.ANS", first, 0}, {"SECOND.ANS", second, 0}}));
    raw_zip::Write(top / "deflated.zip", raw_zip::Build({{"FIRST.ANS", first}, {"SECOND.ANS", second}}));
    for (Case& c : cases) {
        SCOPED_TRACE(c.label);
        fs::path made = top / c.archive;
        if (c.label == "LHA" || c.label.starts_with("RAR")) {
            if (!fs::exists(shared / c.archive)) continue;
            // The change is made in a copy, so the shared archive stays as it is for the other
            // tests.
            made = top / ("shared-" + c.archive);
            fs::copy_file(shared / c.archive, made);
        } else if (!c.command.empty()) {
            // The first word of the command is the tool; when it is not installed the case is
            // passed over and the others still run.
            const std::string tool = c.command.substr(0, c.command.find(' '));
            if (!Have(tool.c_str())) continue;
            ASSERT_TRUE(Shell(top / "tree", c.command));
        }
        std::string bytes = ReadBytes(made);
        {
            std::string error;
            auto whole = host::Pack::Open(made.string(), error);
            ASSERT_NE(whole, nullptr) << error;
            if (!c.expected.empty()) {
                // Compared inside EXPECT_TRUE so that a failure prints the first 80 characters and
                // not two whole pieces full of escape codes. This check proves that the archive
                // was good before the change, so the later refusal is due to the changed byte.
                EXPECT_TRUE(ReadPath(*whole, c.member) == c.expected) << ReadPath(*whole, c.member).substr(0, 80);
            }
        }
        size_t at = 0;
        if (c.label == "LHA") {
            at = 0x138;  // in file1's -lh5- data
        } else if (!c.after.empty()) {
            // Stored data holds the text as it is, so it can be searched for; the byte that is
            // changed is the first one of the match.
            at = bytes.find(c.after);
            ASSERT_NE(at, std::string::npos);
        } else {
            // Packed data cannot be searched, so a share of the file's size picks the place: 0.25
            // of 8000 bytes is byte 2000. The shares have to land inside FIRST.ANS, which is
            // packed first.
            at = static_cast<size_t>(static_cast<double>(bytes.size()) * c.share);
        }
        bytes[at] ^= 0x20;
        raw_zip::Write(made, bytes);
        std::string error;
        auto pack = host::Pack::Open(made.string(), error);
        ASSERT_NE(pack, nullptr) << error;
        const int index = Find(*pack, c.member);
        std::string reason;
        if (index >= 0) {
            std::vector<uint8_t> data;
            EXPECT_FALSE(pack->Read(static_cast<size_t>(index), data, reason));
            // A failed read must hand back nothing, as bytes already unpacked before the damage
            // showed could otherwise be used as a piece.
            EXPECT_TRUE(data.empty());
        } else {
            // A compressed tar's members are left out when it is listed.
            reason = Reasons(*pack)[c.member];
        }
        EXPECT_TRUE(reason.starts_with(shown) || reason.starts_with("its data cannot be checked")) << reason;
        // The reason given by the read and the one in the notes must be the same, whichever of the
        // two ways the damage was found.
        EXPECT_EQ(Reasons(*pack)[c.member], reason);
        if (c.label.starts_with("ZIP") || c.label.starts_with("ARJ")) {
            EXPECT_TRUE(ReadPath(*pack, "SECOND.ANS") == second);
        }
    }
}


// tar, plain and with each compression, read as the other formats are: its
// links, its path out and its second member of one name left out, its
// members read in any order, kept in memory or unpacked again.
TEST_F(PackReader, TarsPlainAndCompressedAreReadWithTheirLinksLeftOut) {
    // The piece outside and the tree inside are set up so that one tar holds every case: a folder,
    // a soft and a hard link, a path that climbs out, and a name that comes twice.
    fs::create_directories(top / "tree" / "inner" / "GROUP");
    raw_zip::Write(top / "tree" / "inner" / "GROUP" / "ONE.ANS", Piece(400, 1));
    raw_zip::Write(top / "tree" / "inner" / "TWO.ANS", Piece(300, 2));
    raw_zip::Write(top / "tree" / "OUT.ANS", "outside");
    fs::create_symlink("TWO.ANS", top / "tree" / "inner" / "SOFT.ANS");
    // TWO.ANS is named before HARD.ANS in the tar command, so tar writes the content under the
    // first name and the second as a link to it, which is why HARD.ANS is expected as a link.
    fs::create_hard_link(top / "tree" / "inner" / "TWO.ANS", top / "tree" / "inner" / "HARD.ANS");
    // A path out (kept with -P), and TWO.ANS once more.
    ASSERT_TRUE(Shell(top / "tree" / "inner", "tar -cPf ../../pack.tar GROUP TWO.ANS SOFT.ANS HARD.ANS ../OUT.ANS"));
    raw_zip::Write(top / "tree" / "inner" / "TWO.ANS", "the second TWO.ANS");
    // -r adds to the end of the finished tar, so the archive now holds two members of one name.
    // The first is the one that must be read below, and it has the older text.
    ASSERT_TRUE(Shell(top / "tree" / "inner", "tar -rf ../../pack.tar TWO.ANS"));
    const std::map<std::string, std::string> leftOut = {{"SOFT.ANS", "it is a link"},
                                                        {"HARD.ANS", "it is a link"},
                                                        {"../OUT.ANS", "its path leads out of the archive"},
                                                        {"TWO.ANS", "its name is there twice"}};
    struct Case {
        std::string tool, file, command;
    };
    // The plain tar is the source for the rest, so the commands leave it in place. The last row
    // copies what the gzip row made and has to come after it.
    const std::vector<Case> cases = {
        {"tar", "pack.tar", ""},
        {"gzip", "pack.tar.gz", "gzip -k -9 pack.tar"},
        {"bzip2", "pack.tar.bz2", "bzip2 -k pack.tar"},
        {"xz", "pack.tar.xz", "xz -k pack.tar"},
        {"zstd", "pack.tar.zst", "zstd -q pack.tar"},
        {"lzip", "pack.tar.lz", "lzip -k pack.tar"},
        // Named as nothing, known by its content.
        {"gzip", "pack.dat", "cp pack.tar.gz pack.dat"},
    };
    for (const Case& c : cases) {
        if (!Have(c.tool.c_str())) continue;
        if (!c.command.empty()) {
            ASSERT_TRUE(Shell(top, c.command)) << c.command;
        }
        ASSERT_TRUE(host::IsPackFile((top / c.file).string())) << c.file;
        // Kept in memory; and unpacked again for each member.
        for (uint64_t kept : {uint64_t{256} << 20, uint64_t{0}}) {
            SCOPED_TRACE(c.file + (kept ? " kept" : " unpacked again"));
            host::PackLimits limits;
            // With 256 MiB the unpacked tar fits in what may be kept; with 0 nothing may be. What
            // the pack shows and reads must not depend on which of the two is used.
            limits.keptBytes = kept;
            std::string error;
            auto pack = host::Pack::Open((top / c.file).string(), error, limits);
            ASSERT_NE(pack, nullptr) << error;
            EXPECT_EQ(Reasons(*pack), leftOut);
            std::vector<std::string> shown;
            for (const auto& member : pack->Members()) shown.push_back(member.path);
            EXPECT_EQ(shown, (std::vector<std::string>{"GROUP", "GROUP/ONE.ANS", "TWO.ANS"}));
            // ONE.ANS lies before TWO.ANS in the tar but is read after it, and then both again, so
            // the reader has to go backwards in a stream that can only be unpacked forwards.
            for (int round = 0; round < 2; ++round) {
                EXPECT_TRUE(ReadPath(*pack, "TWO.ANS") == Piece(300, 2));
                EXPECT_TRUE(ReadPath(*pack, "GROUP/ONE.ANS") == Piece(400, 1));
            }
        }
    }
}

// A compressed tar's stream that is cut short, or unpacks past the ratio,
// cannot be checked: none of its members is shown, each is named.
TEST_F(PackReader, ACompressedTarThatCannotBeCheckedShowsNothing) {
    fs::create_directories(top / "tree");
    raw_zip::Write(top / "tree" / "A.ANS", Piece(500, 1));
    // 4 MiB of zeros packs to a few kilobytes, which puts this archive past a ratio of 100 though
    // nothing in it is damaged.
    raw_zip::Write(top / "tree" / "ZEROS.BIN", std::string(4 << 20, '\0'));
    ASSERT_TRUE(Shell(top / "tree", "tar -cf ../pack.tar A.ANS ZEROS.BIN && gzip -9 ../pack.tar"));
    const std::string whole = ReadBytes(top / "pack.tar.gz");
    // The last 20 bytes hold the gzip check sum and length and the end of the packed data, so what
    // was unpacked before the cut cannot be verified.
    raw_zip::Write(top / "cut.tar.gz", whole.substr(0, whole.size() - 20));
    struct Case {
        std::string file;
        uint32_t ratio;
        std::string note;
    };
    // The cut file gets a high ratio so that the cut is what stops it; the whole file gets 100 so
    // that the ratio does.
    for (const Case& c : std::vector<Case>{{"cut.tar.gz", 1000, "the archive cannot be checked: its gzip stream is cut short"},
                                           {"pack.tar.gz", 100,
                                            "the archive cannot be checked: it unpacks to more than 100 times its size"}}) {
        SCOPED_TRACE(c.file);
        host::PackLimits limits;
        limits.ratio = c.ratio;
        std::string error;
        auto pack = host::Pack::Open((top / c.file).string(), error, limits);
        ASSERT_NE(pack, nullptr) << error;
        EXPECT_TRUE(pack->Members().empty());
        const auto reasons = Reasons(*pack);
        EXPECT_EQ(reasons.at("(archive)"), c.note);
        // A.ANS is small and comes before the trouble in both files, yet it is refused too: one
        // check sum covers the whole stream, so no part of it counts as checked until the end is
        // reached.
        EXPECT_EQ(reasons.at("A.ANS"), "its data cannot be checked, as the archive's stream is damaged");
    }
    std::string error;
    // The same archive with the default limits reads normally, so the refusal above came from the
    // lower ratio.
    auto pack = host::Pack::Open((top / "pack.tar.gz").string(), error);
    ASSERT_NE(pack, nullptr) << error;
    EXPECT_TRUE(ReadPath(*pack, "A.ANS") == Piece(500, 1));
}

// Overlapping members, the bomb that unpacks one packed stream once for
// each of its entries: none is read, and finding them out takes one pass
// over the directory, however many they are.
TEST_F(PackReader, MembersWhoseDataOverlapAreLeftOut) {
    const std::string kernel = raw_zip::Deflate(std::string(960000, 'k'));
    // One check sum for all entries, as each of them claims to unpack to the same 960,000 letters.
    // The entries are thus plausible one by one and just their places give them away.
    const auto kernelCrc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(std::string(960000, 'k').data()), 960000));
    // Every entry's local header lies inside the data of the one before,
    // and the last one's data is the kernel (the overlap of the known
    // bombs); "full" points every entry at the one local header.
    auto name = [](int i) {
        // Four digits with leading zeros make every name 9 bytes long, such as P0007.ANS. The
        // sizes written below rely on that: the 9 in the name fields and the 39, a 30-byte header
        // and the name.
        std::string digits = std::to_string(i);
        return "P" + std::string(4 - digits.size(), '0') + digits + ".ANS";
    };
    auto bomb = [&](int entries, bool full) {
        std::string body, directory;
        std::vector<uint32_t> offsets;
        // In the full form a single local header is written and all directory entries point at it;
        // otherwise each entry has its own, one after another, and the kernel follows the last.
        for (int i = 0; i < (full ? 1 : entries); ++i) {
            offsets.push_back(static_cast<uint32_t>(body.size()));
            raw_zip::Put32(body, 0x04034b50);
            for (uint32_t field : {20u, 0u, 8u, 0u, 0u}) raw_zip::Put16(body, field);
            raw_zip::Put32(body, kernelCrc);
            raw_zip::Put32(body, 0);  // sizes in the directory only
            raw_zip::Put32(body, 960000);
            raw_zip::Put16(body, 9);
            raw_zip::Put16(body, 0);
            body += name(i);
        }
        const auto kernelAt = static_cast<uint32_t>(body.size());
        body += kernel;
        for (int i = 0; i < entries; ++i) {
            const uint32_t local = offsets[full ? 0 : static_cast<size_t>(i)];
            raw_zip::Put32(directory, 0x02014b50);
            for (uint32_t field : {20u, 20u, 0u, 8u, 0u, 0u}) raw_zip::Put16(directory, field);
            raw_zip::Put32(directory, kernelCrc);
            // The packed size reaches from the end of this entry's own header to the end of the
            // kernel. With three entries the kernel is at 117: the first, at 0, covers 78 bytes
            // more than the kernel, namely the two later headers, and the last, at 78, covers just
            // the kernel.
            raw_zip::Put32(directory, kernelAt + static_cast<uint32_t>(kernel.size()) - local - 39);
            raw_zip::Put32(directory, 960000);
            raw_zip::Put16(directory, 9);
            for (int k = 0; k < 4; ++k) raw_zip::Put16(directory, 0);
            raw_zip::Put32(directory, 0);
            raw_zip::Put32(directory, local);
            directory += name(i);
        }
        std::string archive = body + directory;
        raw_zip::Put32(archive, 0x06054b50);
        raw_zip::Put16(archive, 0);
        raw_zip::Put16(archive, 0);
        // Entries on this disk and in all; both must equal the number written, or the archive
        // would be noted as damaged and not as overlapping.
        raw_zip::Put16(archive, static_cast<uint32_t>(entries));
        raw_zip::Put16(archive, static_cast<uint32_t>(entries));
        raw_zip::Put32(archive, static_cast<uint32_t>(directory.size()));
        // The directory begins right after the body, and its start is given from the beginning of
        // the file.
        raw_zip::Put32(archive, static_cast<uint32_t>(body.size()));
        raw_zip::Put16(archive, 0);
        return archive;
    };
    // With 3000 entries, comparing each with every other would take millions of steps, and
    // unpacking each would give almost 3 GB; the largest case makes either one noticeable.
    for (int entries : {3, 300, 3000}) {
        for (bool full : {false, true}) {
            SCOPED_TRACE(std::to_string(entries) + (full ? " at one header" : " each inside the one before"));
            raw_zip::Write(top / "bomb.zip", bomb(entries, full));
            std::string error;
            auto pack = host::Pack::Open((top / "bomb.zip").string(), error);
            ASSERT_NE(pack, nullptr) << error;
            EXPECT_TRUE(pack->Members().empty());
            // Even the first entry is left out, since it cannot be told which of the overlapping
            // members is the true one. The count proves that each has its own note.
            ASSERT_EQ(pack->LeftOut().size(), static_cast<size_t>(entries));
            for (const host::LeftOutMember& note : pack->LeftOut())
                EXPECT_EQ(note.reason, "its data overlaps another member's") << note.name;
        }
    }
    // A member whose data runs into the directory.
    std::string bytes = raw_zip::Build({{"A.ANS", "first"}, {"B.ANS", Piece(100, 1)}});
    // The second search starts one byte after the first hit, which gives the entry of B.ANS. Its
    // data lies last before the directory, so making it larger can only run into the directory and
    // not into A.ANS.
    const size_t central = bytes.find("PK\x01\x02", bytes.find("PK\x01\x02") + 1);
    bytes[central + 20] = static_cast<char>(0xF0);  // B.ANS's packed size made larger
    raw_zip::Write(top / "into.zip", bytes);
    std::string error;
    auto pack = host::Pack::Open((top / "into.zip").string(), error);
    ASSERT_NE(pack, nullptr) << error;
    EXPECT_EQ(Reasons(*pack), (std::map<std::string, std::string>{{"B.ANS", "its data overlaps the archive's directory"}}));
    EXPECT_EQ(ReadPath(*pack, "A.ANS"), "first");
}


// A file whose content shows an archive of a kind this program does not
// read is refused with the kind's name, never taken for a piece.
TEST_F(PackReader, ArchivesOfOtherKindsAreRefusedByName) {
    struct Case {
        std::string kind, bytes;
    };
    // The identifying bytes of this kind stand at 20, after 17 characters, the 0x1A and two zero
    // bytes. They are added as a string of their own with a length.
    std::string zoo = "ZOO 2.10 Archive.\x1a" + std::string(2, '\0');
    zoo += std::string("\xdc\xa7\xc4\xfd", 4) + std::string(40, '\0');
    // The kind is the word expected in the message. The zeros or letters added after the marks
    // make the files longer than a bare signature, and where zero bytes occur in a mark its length
    // is given.
    const std::vector<Case> cases = {
        {"ACE", std::string("\x00\x00\x00\x00\x00\x00\x00**ACE**", 14) + std::string(40, '\0')},
        {"ZOO", zoo},
        {"CAB", std::string("MSCF\0\0\0\0", 8) + std::string(40, '\0')},
        {"DMS", "DMS!" + std::string(40, '\0')},
        {"SQZ", "HLSQZ1" + std::string(40, '\0')},
        {"UC2", "UC2\x1a" + std::string(40, '\0')},
        {"HYP", "\x1aHP%" + std::string(40, '\0')},
        {"RAR 1.4", "RE~^" + std::string(40, '\0')},
        {"StuffIt", std::string("SIT!\0\x02\0\0\x10\0rLau", 14) + std::string(40, '\0')},
        {"cpio", "070701" + std::string(104, '0')},
        {"ar", "!<arch>\ndebian-binary   "},
        {"compress", "\x1f\x9d\x90" + std::string(40, 'x')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Whatever its name says.
        raw_zip::Write(top / "art.zip", c.bytes);
        // Such a file still counts as a pack, although it cannot be opened: that way the user gets
        // a refusal with the kind's name, and the file is not shown as a piece of art. The name
        // ends in .zip each time, so the content has to win over it.
        EXPECT_TRUE(host::IsPackFile((top / "art.zip").string()));
        std::string error;
        EXPECT_EQ(host::Pack::Open((top / "art.zip").string(), error), nullptr);
        EXPECT_EQ(error, "this kind of archive (" + c.kind + ") is not read");
    }
}

// ARJ through 7-Zip and ARC through nomarch, as the scene's archivers
// wrote them: every method, a folder, and their names as DOS kept them.
TEST_F(PackReader, ArjAndArcPacksAreReadThroughTheirDecoders) {
    fs::create_directories(top / "tree" / "GROUP");
    raw_zip::Write(top / "tree" / "PIECE.ANS", Piece(400, 1));
    raw_zip::Write(top / "tree" / "TINY.TXT", "tiny");
    raw_zip::Write(top / "tree" / "GROUP" / "DEEP.ANS", Piece(100, 3));
    struct Case {
        std::string tool, file, command;
        std::vector<std::pair<std::string, std::string>> members;
    };
    // The tiny file gains nothing from packing, so together with the long piece it brings a packed
    // and a stored member into one archive.
    const std::vector<std::pair<std::string, std::string>> flat = {{"PIECE.ANS", Piece(400, 1)}, {"TINY.TXT", "tiny"}};
    const std::vector<Case> cases = {
        {"arj", "packed.arj", "arj a -m1 ../packed.arj PIECE.ANS TINY.TXT", flat},
        {"arj", "fastest.arj", "arj a -m4 ../fastest.arj PIECE.ANS TINY.TXT", flat},
        {"arj", "stored.arj", "arj a -m0 ../stored.arj PIECE.ANS TINY.TXT", flat},
        {"arj", "folders.arj", "arj a -r ../folders.arj PIECE.ANS GROUP", {{"GROUP/DEEP.ANS", Piece(100, 3)}}},
        // arc crunches the piece and stores the tiny one.
        {"arc", "pack.arc", "arc a ../pack.arc PIECE.ANS TINY.TXT", flat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Two tools are needed for each case, one to write the archive and one to read it: 7zz
        // decodes ARJ and nomarch decodes ARC. A case is passed over when either is missing.
        if (!Have(c.tool.c_str()) || !Have(c.tool == "arj" ? "7zz" : "nomarch")) continue;
        ASSERT_TRUE(Shell(top / "tree", c.command));
        ASSERT_TRUE(host::IsPackFile((top / c.file).string()));
        std::string error;
        auto pack = host::Pack::Open((top / c.file).string(), error);
        ASSERT_NE(pack, nullptr) << error;
        // The streamed part is evaluated only when the expectation has failed, so front() is not
        // called on an empty list.
        EXPECT_TRUE(pack->LeftOut().empty()) << pack->LeftOut().front().reason;
        for (const auto& [path, text] : c.members) {
            EXPECT_TRUE(ReadPath(*pack, path) == text) << path << ": " << ReadPath(*pack, path).substr(0, 80);
        }
    }
}

// A member of more than 1 MiB that packs to nothing less (random bytes) is
// read whole in every format, whether or not the format gives each member a
// packed size of its own, and after a small member read first.
TEST_F(PackReader, LargeMembersThatDoNotPackAreReadInEveryFormat) {
    // 2 MiB is over the 1 MiB from which a member's ratio is checked. Random bytes unpack to about
    // their packed size, so a reader that took the wrong packed size for the ratio would refuse
    // them here.
    std::string noise(2 << 20, '\0');
    uint32_t state = 12345;
    for (char& c : noise) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 24);
    }
    fs::create_directories(top / "tree");
    raw_zip::Write(top / "tree" / "BIG.BIN", noise);
    raw_zip::Write(top / "tree" / "SMALL.ANS", Piece(20, 2));
    struct Case {
        std::string tool, file, command;
    };
    const std::vector<Case> cases = {
        {"tar", "pack.tar", "tar -cf ../pack.tar BIG.BIN SMALL.ANS"},
        {"gzip", "pack.tar.gz", "tar -czf ../pack.tar.gz BIG.BIN SMALL.ANS"},
        {"arj", "stored.arj", "arj a -m0 ../stored.arj BIG.BIN SMALL.ANS"},
        {"arj", "packed.arj", "arj a -m1 ../packed.arj BIG.BIN SMALL.ANS"},
        {"arc", "pack.arc", "arc a ../pack.arc BIG.BIN SMALL.ANS"},
        {"7zz", "solid.7z", "7zz a -ms=on ../solid.7z BIG.BIN SMALL.ANS"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!Have(c.tool.c_str()) || (c.file.ends_with(".arj") && !Have("7zz")) ||
            (c.tool == "arc" && !Have("nomarch")))
            continue;
        ASSERT_TRUE(Shell(top / "tree", c.command));
        std::string error;
        auto pack = host::Pack::Open((top / c.file).string(), error);
        ASSERT_NE(pack, nullptr) << error;
        // The small member comes second in the archives but is read first. What was packed or read
        // for it must not be charged to the big one afterwards.
        EXPECT_EQ(ReadPath(*pack, "SMALL.ANS"), Piece(20, 2));
        const std::string big = ReadPath(*pack, "BIG.BIN");
        // On failure the first 120 characters are enough to show the reason; printing 2 MiB of
        // random bytes would bury it.
        EXPECT_TRUE(big == noise) << big.substr(0, 120);
    }
}

// The outside decoders are bounded in time as in output: one that does
// not finish, whether or not it still writes, is stopped, and says so.
TEST_F(PackReader, AnOutsideDecoderThatTakesTooLongIsStopped) {
    // exec makes the shell become the sleep itself, so stopping the process that was started ends
    // everything and no child is left behind.
    const host::pack_detail::Decoder sleeper{"sh", "the sleeper", {"-c", "exec sleep 30"}};
    host::PackLimits limits;
    std::vector<uint8_t> out;
    host::pack_detail::Sink sink(out, limits, UINT64_MAX, 1);
    std::string reason;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(host::pack_detail::RunDecoder(sleeper, {1, 2, 3}, 1, sink, reason));
    // The limit is 1 second and the sleep 30, so finishing within 10 means it was stopped and did
    // not end by itself, with room for a slow machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(reason, "it takes the sleeper more than 1 seconds to unpack");
    // One that closes its output but does not end is stopped all the same.
    const host::pack_detail::Decoder closer{"sh", "the closer", {"-c", "exec >&-; exec sleep 30"}};
    const auto closed = std::chrono::steady_clock::now();
    EXPECT_FALSE(host::pack_detail::RunDecoder(closer, {1, 2, 3}, 1, sink, reason));
    EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(10));
    EXPECT_EQ(reason, "it takes the closer more than 1 seconds to unpack");
    // A tool that is not installed must be reported as such and not as damaged data, since the
    // user can do something about it.
    const host::pack_detail::Decoder missing{"pembrix-no-such-decoder", "a decoder", {}};
    EXPECT_FALSE(host::pack_detail::RunDecoder(missing, {1}, 1, sink, reason));
    EXPECT_EQ(reason, "needs a decoder, which is not installed");
}

}  // namespace
