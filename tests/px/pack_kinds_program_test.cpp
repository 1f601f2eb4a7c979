// Packs of every kind through the real program: a tar.gz named on the
// command line is browsed as its own drive, an archive of a kind PX does not
// read is refused by name, a damaged member is neither shown nor copied, and
// the collection export fails the lines of both.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "browser_run.h"

namespace browser_test {
namespace {

const fs::path kArchives = PEMBRIX_SOURCE_DIR "/../shared/archives";

class PackKinds : public BrowserRun {
protected:
    int RunPx(const std::vector<std::string>& words, const std::string& keys) {
        std::vector<std::string> argv = {pxtest::kPxBinary, "--headless", "--clock", kClock, "--keys", keys};
        argv.insert(argv.end(), words.begin(), words.end());
        return pxtest::RunProgram(argv, dir / "stderr.txt");
    }
    bool Shell(const std::string& command) {
        return std::system(("cd '" + (dir / "c").string() + "' && " + command + " >/dev/null 2>&1").c_str()) == 0;
    }
    // A copy of the shared RAR 4 archive, one byte of test.txt changed.
    fs::path DamagedRar() {
        std::string bytes = pxtest::ReadFile(kArchives / "rar4.rar");
        bytes[bytes.find("test text")] ^= 0x20;
        const fs::path path = dir / "c" / "damaged.rar";
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
};

TEST_F(PackKinds, ATarGzIsItsOwnDriveAndAnotherKindIsRefusedByName) {
    File("ART/A.ANS", "\x1b[1;33mfirst\r\n");
    File("ART/B.ANS", "\x1b[1;32msecond\r\n");
    ASSERT_TRUE(Shell("tar -czf art.tar.gz -C ART A.ANS B.ANS"));
    EXPECT_EQ(RunPx({(dir / "c" / "art.tar.gz").string()}, "snap:" + SnapPath("list.bin") + " Esc"), 0)
        << pxtest::ReadFile(dir / "stderr.txt");
    const Screen list = Snap("list.bin");
    EXPECT_EQ(list.Field(24, 12, 65), "D:\\");
    EXPECT_EQ(list.Cell(18, 10), "A ANS");
    EXPECT_EQ(list.Cell(19, 10), "B ANS");

    File("old.ace", std::string("\0\0\0\0\0\0\0**ACE**", 14) + std::string(40, '\0'));
    File("renamed.zip", std::string("\0\0\0\0\0\0\0**ACE**", 14) + std::string(40, '\0'));
    for (const std::string name : {"old.ace", "renamed.zip"}) {
        SCOPED_TRACE(name);
        const fs::path path = fs::canonical(dir / "c" / name);
        EXPECT_EQ(RunPx({path.string()}, "snap:" + SnapPath("refused.bin") + " Esc"), 2);
        EXPECT_EQ(pxtest::ReadFile(dir / "stderr.txt"), "px: " + path.string() + ": this kind of archive (ACE) is not read\n");
        EXPECT_FALSE(fs::exists(SnapPath("refused.bin")));
    }
}

// The damaged member's name is listed (the directory says nothing of the
// damage), but opening it shows nothing and a copy of it makes no file.
TEST_F(PackKinds, ADamagedMemberIsNeitherShownNorCopied) {
    if (!fs::exists(kArchives)) GTEST_SKIP() << "no archives at " << kArchives;
    const fs::path rar = DamagedRar();
    const Outcome run = Run("Enter wait:500 snap:" + SnapPath("after.bin") + " Alt-C \"c:\\\" Enter Esc", {"D:\\*.*"},
                            {"--drive", "D=" + rar.string()});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_FALSE(Exists("test.txt"));
    // Enter showed nothing: the browser is back at once.
    const Screen after = Snap("after.bin");
    EXPECT_EQ(after.Field(24, 12, 65), "D:\\");
    EXPECT_EQ(after.Cell(18, 10), "TEST TXT");
}

TEST_F(PackKinds, TheCollectionExportFailsTheLinesOfDamagedAndRefusedPacks) {
    if (!fs::exists(kArchives)) GTEST_SKIP() << "no archives at " << kArchives;
    DamagedRar();
    File("old.ace", std::string("\0\0\0\0\0\0\0**ACE**", 14) + std::string(40, '\0'));
    File("ART/A.ANS", "\x1b[1;33mfirst\r\n");
    ASSERT_TRUE(Shell("tar -czf art.tgz -C ART A.ANS && rm -r ART"));
    const int status = pxtest::RunProgram({pxtest::kPxBinary, "--export", (dir / "c").string(), (dir / "out").string() + "/"},
                                          dir / "stderr.txt");
    EXPECT_EQ(status, 1) << pxtest::ReadFile(dir / "stderr.txt");
    const std::string index = pxtest::ReadFile(dir / "out" / "index.jsonl");
    auto line = [&](const std::string& source, const std::string& member) {
        const std::string key = "{\"source\":\"c/" + source + "\",\"member\":" + member + ",";
        const size_t at = index.find(key);
        return at == std::string::npos ? std::string() : index.substr(at, index.find('\n', at) - at);
    };
    EXPECT_NE(line("art.tgz", "\"A.ANS\"").find("\"status\":\"done\""), std::string::npos) << index;
    EXPECT_NE(line("damaged.rar", "\"test.txt\"").find("\"status\":\"failed\",\"reason\":\"its data is damaged (its check sum does not match)\""),
              std::string::npos)
        << index;
    EXPECT_NE(line("old.ace", "null").find("\"reason\":\"the pack cannot be read (this kind of archive (ACE) is not read)\""),
              std::string::npos)
        << index;
    EXPECT_FALSE(fs::exists(dir / "out" / "c" / "damaged.rar" / "test.txt.png"));
}

}  // namespace
}  // namespace browser_test
