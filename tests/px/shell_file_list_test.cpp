// The file list: the scan of the browse directory with the default masks or
// a mask of its own, the limit of 5000 names, and the sort.
#include "px/shell/file_list.h"

#include <algorithm>
#include <random>

#include "tests/px/shell_machine.h"

namespace {

using px_test::PxMachine;
namespace fs = std::filesystem;

// Scan restarts the machine with the given arguments and fills the global list; Listed reads it
// back in list order.
class FileListTest : public PxMachine {
protected:
    std::vector<std::string> Listed() {
        std::vector<std::string> names;
        // Entries count from 1 to FileCount inclusive, and the names are copied so that they
        // outlast the next scan.
        for (uint16_t i = 1; i <= px::BrowserState.FileCount; ++i)
            names.emplace_back(px::FileListName(i).view());
        return names;
    }
    void Scan(std::vector<std::string> arguments) {
        ASSERT_EQ(Parse(std::move(arguments)), std::nullopt);
        px::ScanFiles();
    }
    void ManyFiles(const std::string& prefix, const std::string& extension, int count) {
        for (int i = 0; i < count; ++i) {
            char name[16];
            // Five digits with leading zeros keep the names distinct and within eight characters,
            // for example "F00012.ANS".
            std::snprintf(name, sizeof name, "%s%05d.%s", prefix.c_str(), i, extension.c_str());
            // The unnamed stream creates an empty file and closes it at once, so thousands of
            // files never stay open together.
            std::ofstream(root / name);
        }
    }
};

TEST_F(FileListTest, DefaultMasksAreSortedTogether) {
    HostFile("B.OST");
    HostFile("A.KOB");
    HostFile("C.ANS");
    Scan({});
    // C.ANS matches neither default mask. A.KOB comes first although its mask is the second one,
    // so the sort runs over both results together.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"A.KOB", "B.OST"}));
    EXPECT_EQ(px::BrowserState.CurrentIndex, 1);
}

TEST_F(FileListTest, OwnMaskInADirectoryOfItsOwn) {
    HostFile("ART/X.ANS");
    HostFile("ART/Y.ANS");
    HostFile("ART/Z.OST");
    HostFile("W.ANS");
    // The lower-case path finds the upper-case host directory, and W.ANS in the root stays out.
    Scan({"c:\\art\\*.ans"});
    EXPECT_EQ(Listed(), (std::vector<std::string>{"X.ANS", "Y.ANS"}));
}

TEST_F(FileListTest, OrderOfNames) {
    for (const char* name : {"README.TXT", "README", "ABC.ANS", "AB1.ANS", "AB.ANS", "ZED", "9LIVES.ANS",
                             "0.ANS", "_UNDER.ANS"})
        HostFile(name);
    Scan({"*.*"});
    // The order is that of the bytes: the dot (2Eh) sorts before digits, digits before letters,
    // and the underscore (5Fh) after Z (5Ah). So AB.ANS precedes AB1.ANS, and README precedes the
    // longer README.TXT.
    EXPECT_EQ(Listed(), (std::vector<std::string>{"0.ANS", "9LIVES.ANS", "AB.ANS", "AB1.ANS", "ABC.ANS",
                                                  "README", "README.TXT", "ZED", "_UNDER.ANS"}));
}

TEST_F(FileListTest, HiddenFilesAndDirectoriesAreLeftOutReadOnlyFilesAreListed) {
    HostFile("SHOWN.OST");
    HostFile("LOCKED.OST");
    fs::permissions(root / "LOCKED.OST", fs::perms::owner_read);
    // A host name with a leading dot counts as a hidden file on the DOS side.
    HostFile(".SECRET.OST");
    // The directory's name fits a default mask, so only its being a directory keeps it out.
    fs::create_directories(root / "FOLDER.OST");
    Scan({});
    EXPECT_EQ(Listed(), (std::vector<std::string>{"LOCKED.OST", "SHOWN.OST"}));
}

TEST_F(FileListTest, NothingFound) {
    HostFile("A.ANS");
    // The three cases are default masks that match nothing, a mask of its own that matches
    // nothing, and a directory that does not exist.
    for (const auto& arguments : std::vector<std::vector<std::string>>{{}, {"*.XYZ"}, {"C:\\NODIR\\"}}) {
        Scan(arguments);
        EXPECT_EQ(px::BrowserState.FileCount, 0);
        EXPECT_EQ(px::BrowserState.CurrentIndex, 0);
    }
}

TEST_F(FileListTest, AScanClearsTheTags) {
    HostFile("A.OST");
    Scan({});
    // The second scan runs without a new start-up, so it must be the scan itself that clears every
    // flag.
    px::TagFlags.fill(1);
    px::ScanFiles();
    EXPECT_EQ(std::count(px::TagFlags.begin(), px::TagFlags.end(), 0),
              static_cast<long>(px::TagFlags.size()));
}

TEST_F(FileListTest, FiftyTwoHundredFilesAreCutToFiveThousandSorted) {
    ManyFiles("F", "ANS", 5200);
    Scan({"*.*"});
    ASSERT_EQ(px::BrowserState.FileCount, 5000);
    std::vector<std::string> names = Listed();
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
    // In a sorted list equal names would be neighbours, so finding no such pair means no name is
    // listed twice.
    EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

TEST_F(FileListTest, TheSecondDefaultMaskIsTheOneCutOff) {
    // 4999 OST files leave one place below the limit of 5000, so just one of the three KOB files
    // gets in. This fixes the order of the masks: OST is scanned first.
    ManyFiles("O", "OST", 4999);
    ManyFiles("K", "KOB", 3);
    Scan({});
    ASSERT_EQ(px::BrowserState.FileCount, 5000);
    std::vector<std::string> names = Listed();
    EXPECT_EQ(std::count_if(names.begin(), names.end(),
                            [](const std::string& n) { return n.ends_with(".KOB"); }),
              1);
}

TEST_F(FileListTest, SortOrdersByBytesWithTheShorterNameFirst) {
    // Start-up allocates the memory behind px::FileList, so it must run before entries are written
    // there.
    ASSERT_EQ(Parse({}), std::nullopt);
    std::vector<std::string> names = {"B", "AB", "A", "ABC.D", "\x80.X", "A.B", "AB.A", "ZZZZZZZZ.ZZZ", "1"};
    std::mt19937 random(7);
    for (int i = 0; i < 200; ++i) names.push_back("R" + std::to_string(random() % 100000));
    std::sort(names.begin(), names.end());
    // The random numbers may repeat, so duplicates are removed from the expected list before it is
    // shuffled.
    names.erase(std::unique(names.begin(), names.end()), names.end());
    std::vector<std::string> shuffled = names;
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    for (std::size_t i = 0; i < shuffled.size(); ++i) {
        // An entry is 13 bytes: a length byte and up to 12 characters, as in "ZZZZZZZZ.ZZZ".
        uint8_t* entry = px::FileList + i * 13;
        std::fill_n(entry, 13, 0);
        entry[0] = static_cast<uint8_t>(shuffled[i].size());
        std::copy(shuffled[i].begin(), shuffled[i].end(), entry + 1);
    }
    // No scan ran, so the count is set by hand; both the sort and Listed go by it.
    px::BrowserState.FileCount = static_cast<uint16_t>(shuffled.size());
    px::SortFileList();
    EXPECT_EQ(Listed(), names);  // std::string compares bytes as unsigned char
}

}  // namespace
