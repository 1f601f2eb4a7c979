// Find first and next: DOS wildcard matching against 8.3 names, the search
// attribute, the order of entries and the fields of the transfer area.
#include <utime.h>

#include <cstdio>
#include <map>

#include "tests/platform/dos_fixture.h"

namespace {

using dos_test::DosMachine;
using Names = std::vector<std::string>;

class DosSearch : public DosMachine {
protected:
    void SetUp() override {
        DosMachine::SetUp();
        for (const char* name : {"README", "README.TXT", "X.ANS", "AB.ANS", "ABC.ANS", "A.B"}) HostFile(name);
        HostDirectory("ART");
    }
};

TEST_F(DosSearch, MasksMatchAsDosMatchesThem) {
    const std::vector<std::pair<std::string, Names>> cases = {
        {"*.*", {"A.B", "AB.ANS", "ABC.ANS", "README", "README.TXT", "X.ANS"}},
        {"*.ANS", {"AB.ANS", "ABC.ANS", "X.ANS"}},
        {"a*.ans", {"AB.ANS", "ABC.ANS"}},
        {"*", {"README"}},
        {"README", {"README"}},
        {"README.*", {"README", "README.TXT"}},
        {"??.ANS", {"AB.ANS", "X.ANS"}},
        {"A?.*", {"A.B", "AB.ANS"}},
        {"?.?", {"A.B"}},
        {"*.A?S", {"AB.ANS", "ABC.ANS", "X.ANS"}},
        {"R*ME.TXT", {"README.TXT"}},
        {"C:\\*.B", {"A.B"}},
        {"NONE.*", {}},
    };
    for (const auto& [mask, expected] : cases) EXPECT_EQ(Find(mask, pc::attr::Archive), expected) << mask;
}

TEST_F(DosSearch, EndsAndErrors) {
    EXPECT_EQ(pc::DosFindFirst("NONE.*", pc::attr::Archive), 18);
    EXPECT_EQ(pc::DosFindNext(), 18);
    EXPECT_EQ(pc::DosFindFirst("NODIR\\*.*", pc::attr::Archive), 3);
    ASSERT_EQ(pc::DosFindFirst("X.ANS", pc::attr::Archive), 0);
    EXPECT_EQ(pc::DosFindNext(), 18);
    EXPECT_EQ(pc::DosFindNext(), 18);
}

TEST_F(DosSearch, AttributesDecideWhatIsFound) {
    HostFile(".hide");
    HostFile("RO.TXT");
    HostMode("RO.TXT", 0444);
    HostFile("ART/IN.ANS");
    const Names files = {"A.B", "AB.ANS", "ABC.ANS", "README", "README.TXT", "RO.TXT", "X.ANS"};
    const std::vector<std::tuple<std::string, uint8_t, Names>> cases = {
        {"*.*", 0x00, files},
        {"*.*", 0x20, files},
        {"*.*", 0x01, files},
        {"*.*", 0x12, {"HIDE~1", "A.B", "AB.ANS", "ABC.ANS", "ART", "README", "README.TXT", "RO.TXT", "X.ANS"}},
        {"A*", 0x10, {"ART"}},
        {"H*", 0x02, {"HIDE~1"}},
        {"*.*", 0x08, {}},
        {"ART\\*.*", 0x20, {"IN.ANS"}},
        {"ART\\*.*", 0x10, {".", "..", "IN.ANS"}},
    };
    for (const auto& [mask, attributes, expected] : cases)
        EXPECT_EQ(Find(mask, attributes), expected) << mask << " with " << int(attributes);
}

TEST_F(DosSearch, TransferAreaHoldsTheEntry) {
    // 70000 bytes, stamped 1996-05-17 13:45:31 UTC.
    HostFile("BIG.ANS", std::string(70000, 'x'));
    struct utimbuf stamp = {832340731, 832340731};
    ASSERT_EQ(utime((root / "BIG.ANS").c_str(), &stamp), 0);
    HostMode("BIG.ANS", 0444);

    ASSERT_EQ(pc::DosFindFirst("BIG.ANS", pc::attr::Archive), 0);
    const uint8_t* area = pc::DosTransferArea();
    auto word = [area](int offset) { return area[offset] | area[offset + 1] << 8; };
    EXPECT_EQ(area[0x15], pc::attr::Archive | pc::attr::ReadOnly);
    EXPECT_EQ(word(0x16), 13 << 11 | 45 << 5 | 31 / 2);
    EXPECT_EQ(word(0x18), (1996 - 1980) << 9 | 5 << 5 | 17);
    EXPECT_EQ(word(0x1A) | word(0x1C) << 16, 70000);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(area + 0x1E), 8), std::string("BIG.ANS\0", 8));
}

// A directory seen for the first time in a run has its entries' details read
// while the names are still being given, by the names they will most likely
// get: each entry found must still carry its own size, also where the name
// it got is not the likely one, and in a listing long enough to be read on
// several threads.
TEST_F(DosSearch, EachEntryCarriesItsOwnDetailsWhenNamedDuringTheSearch) {
    HostFile("readme.txt", "abc");         // README~1.TXT, README.TXT being taken
    HostFile("Long Name.ans", "abcde");    // LONGNA~1.ANS
    HostFile("long name.ans", "abcdefghi");  // LONGNA~2.ANS
    std::map<std::string, uint32_t> many;
    for (int i = 0; i < 1500; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "F%04d.DAT", i);
        HostFile(name, std::string(static_cast<size_t>(i % 97), 'x'));
        many[name] = static_cast<uint32_t>(i % 97);
    }
    using Sizes = std::map<std::string, uint32_t>;
    const std::vector<std::pair<std::string, Sizes>> cases = {
        {"README.TXT", {{"README.TXT", 0}}},
        {"README~1.TXT", {{"README~1.TXT", 3}}},
        {"*.TXT", {{"README.TXT", 0}, {"README~1.TXT", 3}}},
        {"LONGNA~2.ANS", {{"LONGNA~2.ANS", 9}}},
        {"LONG*.*", {{"LONGNA~1.ANS", 5}, {"LONGNA~2.ANS", 9}}},
        {"*.DAT", many},
    };
    for (const auto& [mask, expected] : cases) {
        PowerOn();  // a new run: the names are given afresh
        Sizes found;
        for (uint16_t error = pc::DosFindFirst(mask, pc::attr::Archive); error == 0; error = pc::DosFindNext()) {
            const uint8_t* area = pc::DosTransferArea();
            found[reinterpret_cast<const char*>(area + 0x1E)] =
                area[0x1A] | area[0x1B] << 8 | area[0x1C] << 16 | static_cast<uint32_t>(area[0x1D]) << 24;
        }
        EXPECT_EQ(found, expected) << mask;
    }
}

TEST_F(DosSearch, EntriesArriveInHostNameOrderWhateverTheCreationOrder) {
    for (const char* name : {"M.TXT", "Z.TXT", "B.TXT", "C.TXT"}) HostFile(name);
    EXPECT_EQ(Find("*.TXT", pc::attr::Archive), (Names{"B.TXT", "C.TXT", "M.TXT", "README.TXT", "Z.TXT"}));
    // Names alike in their first eight bytes, and shorter ones that begin them.
    for (const char* name : {"ABCDEFGH.TXT", "ABCDEFG.TXT", "ABCDEFGH.TX", "ABCDEFGH", "ABCDEFGH.T"}) HostFile(name);
    EXPECT_EQ(Find("ABCD*.*", pc::attr::Archive),
              (Names{"ABCDEFG.TXT", "ABCDEFGH", "ABCDEFGH.T", "ABCDEFGH.TX", "ABCDEFGH.TXT"}));
}

TEST_F(DosSearch, FilesAddedOrRemovedBetweenSearchesShowAtOnce) {
    // A directory last changed long ago, whose listing may be kept.
    struct utimbuf old = {832340731, 832340731};
    ASSERT_EQ(utime(root.c_str(), &old), 0);
    EXPECT_EQ(Find("*.NEW", pc::attr::Archive), Names{});
    HostFile("ONE.NEW");
    EXPECT_EQ(Find("*.NEW", pc::attr::Archive), Names{"ONE.NEW"});
    std::filesystem::remove(root / "ONE.NEW");
    HostFile("TWO.NEW");
    EXPECT_EQ(Find("*.NEW", pc::attr::Archive), Names{"TWO.NEW"});
}

}  // namespace
