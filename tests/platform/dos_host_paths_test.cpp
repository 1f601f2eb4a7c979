// From a host path back to the DOS path that names it: on drive C: and a
// further drive, long names in their short form, the same name a directory
// search shows, and nothing for what no drive shows.
#include <string>

#include "platform/dos_host_paths.h"
#include "tests/platform/dos_fixture.h"

namespace dos_test {
namespace {

using DosHostPaths = DosMachine;

TEST_F(DosHostPaths, HostPathsGetTheNamesDosLists) {
    HostFile("c/ART/a long name.ans");
    HostFile("c/ART/SHORT.ANS");
    HostFile("c/.hidden.ans");
    HostFile("d/Piece.Bin");
    HostFile("elsewhere.ans");
    fs::create_symlink(root / "elsewhere.ans", root / "c" / "outside.ans");
    fs::create_symlink(root / "c" / "ART" / "SHORT.ANS", root / "c" / "inside.ans");
    config.rootDirectory = (root / "c").string();
    config.extraDrives = {{'D', (root / "d").string()}};
    PowerOn();
    struct Case {
        std::string host;
        std::string dos;
    };
    const Case cases[] = {
        {"c/ART/a long name.ans", "C:\\ART\\ALONGN~1.ANS"},
        {"c/ART/SHORT.ANS", "C:\\ART\\SHORT.ANS"},
        {"c/ART/./SHORT.ANS", "C:\\ART\\SHORT.ANS"},
        {"c/ART", "C:\\ART"},
        {"c", "C:\\"},
        {"c/.hidden.ans", "C:\\HIDDEN~1.ANS"},
        {"d/Piece.Bin", "D:\\PIECE.BIN"},
        {"c/inside.ans", "C:\\INSIDE.ANS"},
        // DOS lists no link that leads out of its drive.
        {"c/outside.ans", ""},
        {"c/ART/nothing.ans", ""},
        {"elsewhere.ans", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.host);
        EXPECT_EQ(pc::DosPathOfHostPath(root / c.host), c.dos);
    }
    // The name is the one a search shows.
    EXPECT_EQ(Find("C:\\ART\\*.*", 0x20), (std::vector<std::string>{"SHORT.ANS", "ALONGN~1.ANS"}));
}

}  // namespace
}  // namespace dos_test
