// Start-up in process: the switch table, the file specification's split,
// the usage switch, the memory blocks and the display modes.
#include <optional>

#include "platform/machine.h"
#include "platform/video.h"
#include "px/core/state.h"
#include "px/shell/file_list.h"
#include "px/shell/startup.h"
#include "px/sys/services.h"
#include "px/view/palettes.h"
#include "px/view/screen_mode.h"
#include "tests/px/shell_machine.h"

namespace {

using px_test::PxMachine;
namespace fs = std::filesystem;

class Startup : public PxMachine {
protected:
    void TearDown() override {
        // A test's sink refers to a vector local to that test, so it is taken out before the
        // machine can trace into a vector that is gone.
        pc::SetTraceSink(nullptr);
        PxMachine::TearDown();
    }
};

struct SwitchCase {
    std::vector<std::string> arguments;
    // A function reads the setting once the case has been parsed, which lets one table check
    // fields of different types as uint32_t.
    uint32_t (*field)();
    uint32_t expected;
};

uint32_t Mode() { return px::Settings.DisplayMode; }
uint32_t Speed() { return px::Settings.Speed; }
uint32_t Ascii() { return px::Settings.AsciiOn; }
uint32_t Grey() { return px::Settings.GreyOn; }
uint32_t Ice() { return px::Settings.IceOn; }
uint32_t Scrollback() { return px::Settings.ScrollbackOn; }
uint32_t SlideShow() { return px::Settings.SlideShowOn; }
uint32_t Seconds() { return px::Settings.SlideSeconds; }
uint32_t ViewAll() { return px::Settings.ViewAllOn; }
uint32_t Loops() { return px::Settings.LoopCount; }

// /M: compares only the start of its value, so "500" counts as 50. /S: takes one character: 1 to 5
// choose a speed, and 7 is stored as 7. /SEC: takes two, so "120" gives 12. The on and off words
// must match whole, which is why "ONX" is ignored. An unknown mode or word leaves the setting as
// it was, so "/I:NO" keeps the default 1.
const SwitchCase kSwitchCases[] = {
    {{}, Mode, 0x8025},
    {{}, Speed, 0},
    {{}, Scrollback, 1},
    {{}, Ice, 1},
    {{}, SlideShow, 0},
    {{}, Ascii, 0},
    {{}, Grey, 0},
    {{}, ViewAll, 0},
    {{"/M:50"}, Mode, 0x8050},
    {{"/M:500"}, Mode, 0x8050},
    {{"-M:50"}, Mode, 0x8050},
    {{"/M:VGA25XYZ"}, Mode, 0x3225},
    {{"/m:vga50"}, Mode, 0x3250},
    {{"/M:40"}, Mode, 0x8025},
    {{"/M:5"}, Mode, 0x8025},
    {{"/M:50", "/M:25"}, Mode, 0x8025},
    {{"/S:1"}, Speed, 0},
    {{"/S:2"}, Speed, 14400},
    {{"/S:3"}, Speed, 9600},
    {{"/S:4"}, Speed, 2400},
    {{"/S:5"}, Speed, 1200},
    {{"/S:12"}, Speed, 0},
    {{"/S:X"}, Speed, 0},
    {{"/S:"}, Speed, 0},
    {{"/S:0"}, Speed, 0},
    {{"/S:7"}, Speed, 7},
    {{"/A:ON"}, Ascii, 1},
    {{"/a:active"}, Ascii, 1},
    {{"/A:YES"}, Ascii, 0},
    {{"/A:ON", "/A:OFF"}, Ascii, 0},
    {{"-G:ACTIVE"}, Grey, 1},
    {{"/G:ONX"}, Grey, 0},
    {{"/i:off"}, Ice, 0},
    {{"-I:inactive"}, Ice, 0},
    {{"/I:NO"}, Ice, 1},
    {{"/B:OFF"}, Scrollback, 0},
    {{"/B:NO"}, Scrollback, 1},
    {{"/SS:ON"}, SlideShow, 1},
    {{"-ss:active"}, SlideShow, 1},
    {{"/SS:"}, SlideShow, 0},
    {{"/SEC:120"}, Seconds, 12},
    {{"/SEC:7"}, Seconds, 7},
    {{"/SEC:XY"}, Seconds, 0},
    {{"/L:7"}, Loops, 7},
    {{"/L:AB"}, Loops, 0},
    {{"/L:99"}, Loops, 99},
    // A sign is not a digit: the value is not a number and gives 0, so it
    // can never wrap to 255 in its 8-bit field.
    {{"/SEC:-1"}, Seconds, 0},
    {{"/SEC:+5"}, Seconds, 0},
    {{"/SEC: 5"}, Seconds, 0},
    {{"/SEC:5X"}, Seconds, 0},
    {{"/L:-1"}, Loops, 0},
    {{"/L:+3"}, Loops, 0},
    {{"/L:09"}, Loops, 9},
    {{"/S:-"}, Speed, 0},
    {{"/S:+"}, Speed, 0},
    {{"/V"}, ViewAll, 1},
    {{"/v"}, ViewAll, 1},
    {{"-V"}, ViewAll, 1},
    {{"/VX"}, ViewAll, 0},
};

TEST_F(Startup, SwitchTable) {
    for (const SwitchCase& c : kSwitchCases) {
        std::string line;
        for (const auto& a : c.arguments) line += a + " ";
        // Each case expects defaults for what it does not set: "/M:40" must give 8025h although an
        // earlier case chose 8050h. Parse therefore has to start from fresh settings.
        ASSERT_EQ(Parse(c.arguments), std::nullopt) << line;
        EXPECT_EQ(c.field(), c.expected) << line;
    }
}

struct SpecCase {
    std::vector<std::string> arguments;
    // The DOS current directory at power-on, which becomes the browse directory when the argument
    // names none.
    std::string startDirectory;
    std::string browseDir;
    std::string mask;  // "default" for the marker
};

// The argument is split behind its last backslash or slash and put in upper case. The mask is cut
// to 10 characters, so "VERYLONGNA.ANS" loses its extension. A colon does not split, so "C:*.ANS"
// is a mask as a whole. Of several specifications the last one counts, and an unknown switch such
// as "/X" is taken as one too.
const SpecCase kSpecCases[] = {
    {{}, "C:\\", "C:\\", "default"},
    {{"C:\\ART\\"}, "C:\\", "C:\\ART\\", "default"},
    {{"C:\\ART\\*.ANS"}, "C:\\", "C:\\ART\\", "*.ANS"},
    {{"*.ANS"}, "C:\\", "C:\\", "*.ANS"},
    {{"*.ans"}, "C:\\ART", "C:\\ART\\", "*.ANS"},
    {{"C:\\ART\\VERYLONGNA.ANS"}, "C:\\", "C:\\ART\\", "VERYLONGNA"},
    {{"art\\new\\x.ans"}, "C:\\", "ART\\NEW\\", "X.ANS"},
    {{"C:*.ANS"}, "C:\\", "C:\\", "C:*.ANS"},
    {{"A.ANS", "/M:50", "B.ANS"}, "C:\\", "C:\\", "B.ANS"},
    // A slash separates directories for DOS as well: the list and every
    // action on it use the same directory.
    {{"/X"}, "C:\\", "/", "X"},
    {{"/VX"}, "C:\\", "/", "VX"},
    {{"art/new/x.ans"}, "C:\\", "ART/NEW/", "X.ANS"},
    {{"-?"}, "C:\\", "C:\\", "-?"},
};

TEST_F(Startup, FileSpecificationSplit) {
    // One case starts in C:\ART, so the directory has to exist before the machine is powered on.
    fs::create_directories(root / "ART");
    for (const SpecCase& c : kSpecCases) {
        config.startDirectory = c.startDirectory;
        std::string line = c.arguments.empty() ? "(none)" : c.arguments.back();
        ASSERT_EQ(Parse(c.arguments), std::nullopt) << line;
        EXPECT_EQ(px::BrowserState.BrowseDir.view(), c.browseDir) << line;
        // Without a mask of its own the field holds a marker, so it is recognised through
        // IsDefaultMask and not by its text.
        if (c.mask == "default") {
            EXPECT_TRUE(px::IsDefaultMask(px::BrowserState.FileMask)) << line;
        } else {
            EXPECT_EQ(px::BrowserState.FileMask.view(), c.mask) << line;
        }
    }
}

TEST_F(Startup, ArgumentsOfAnyLengthAndByteAreSafe) {
    const std::vector<std::vector<std::string>> lines = {
        {std::string(300, 'x')},
        {std::string(200, '\\') + "*.ANS"},
        {"C:\\" + std::string(250, 'D') + "\\" + std::string(40, 'm')},
        {"\xE9\x82\xFF\\\x81.ANS", "\xA0"},
        {""},
        {"/M:", "/SEC:", "/L:", "/SS", "/S", "-", "/", "\\"},
        {"/SEC:-1", "/L:-5"},
    };
    for (const auto& arguments : lines) {
        ASSERT_EQ(Parse(arguments), std::nullopt) << arguments.front().size();
        // Longer arguments are cut to the fields: 40 letters "m" leave at most 10 in the mask, and
        // 250 letters "D" at most 80 in the directory.
        EXPECT_LE(px::BrowserState.FileMask.length, 10);
        EXPECT_LE(px::BrowserState.BrowseDir.length, 80);
    }
    // 8-bit bytes are not letters a-z: they stay as they are.
    Parse({"\xE9\x82\\\x81.ans"});
    EXPECT_EQ(px::BrowserState.BrowseDir.view(), "\xE9\x82\\");
    EXPECT_EQ(px::BrowserState.FileMask.view(), "\x81.ANS");
}

TEST_F(Startup, UsageEndsAtOnceAfterTheSwitchesBeforeIt) {
    // Arguments take effect from left to right: /M:50 is stored, /? ends the program with code 0,
    // and /M:VGA25 is never reached.
    EXPECT_EQ(Parse({"/M:50", "/?", "/M:VGA25"}), 0);
    EXPECT_EQ(px::Settings.DisplayMode, 0x8050);
    EXPECT_EQ(RowChars(1, 12), "Pembrix v3.0");
    EXPECT_EQ(RowChars(4, 43), "Usage: PX [FileSpec] [/M:25|50|VGA25|VGA50]");
    // Nothing allocated: the whole free memory is still there.
    uint16_t segment = 0;
    uint8_t error = 0;
    // AllocBlock reports through the error byte registered here, so this call has to come before
    // it.
    px::RegisterServiceAddresses(nullptr, &error);
    // A block of 590 KB fits only while start-up holds no large block of its own.
    px::AllocBlock(590, segment);
    EXPECT_EQ(error, 0);
}

TEST_F(Startup, NotEnoughMemory) {
    for (uint32_t kb : {50u, 70u}) {  // neither block; the first only
        config.freeMemoryKb = kb;
        EXPECT_EQ(Parse({"/M:50"}), 1) << kb;
        EXPECT_EQ(pc::VideoMode(), 0x03);
        // Both blocks were given back: 50 or 70 KB free again.
        uint16_t segment = 0;
        uint8_t error = 0;
        px::RegisterServiceAddresses(nullptr, &error);
        // The request is one KB below the configured amount, 49 or 69, and succeeds only if
        // start-up kept neither block.
        px::AllocBlock(static_cast<uint16_t>(kb - 1), segment);
        EXPECT_EQ(error, 0) << kb;
    }
    // The screen is that of the last round, the one with 70 KB.
    EXPECT_EQ(RowChars(1, 18), "Not enough memory!");
}

TEST_F(Startup, EntersTheBrowserModeWithTheBuiltInPalette) {
    ASSERT_EQ(Parse({"/G:ON"}), std::nullopt);
    std::array<uint8_t, 768> dac{};
    pc::ReadDac(dac);
    // With /G:ON this tells the palettes apart: the DAC must hold the colours, not the grey table.
    EXPECT_EQ(dac, px::BuiltInTextPalette);  // the browser ignores grey
    EXPECT_EQ(px::TextGreyPalette, px::BuiltInTextGreyPalette);
    EXPECT_EQ(px::VgaPalette, px::BuiltInVgaPalette);
    EXPECT_EQ(px::VgaGreyPalette, px::BuiltInVgaGreyPalette);
    EXPECT_FALSE(pc::VideoCursorVisible());
    EXPECT_EQ(px::ScreenLines, 25);
    // The offset of the last byte of the text screen: 25 rows of 160 bytes give 4000, less one.
    EXPECT_EQ(px::ScreenLastOffset, 3999);
    EXPECT_NE(px::FileList, nullptr);
    EXPECT_NE(px::ViewerBlock, nullptr);
    EXPECT_NE(px::Font8Address, nullptr);
    EXPECT_TRUE(px::MousePresent);
}

TEST_F(Startup, SystemPalettesAreRetrievedOnce) {
    std::vector<std::string> trace;
    // The sink is set before Parse because the palette retrieval happens during start-up.
    pc::SetTraceSink([&](uint64_t, std::string_view text) { trace.emplace_back(text); });
    ASSERT_EQ(Parse({"/P", "-p", "/P"}), std::nullopt);
    // Retrieval switches to mode 13h, so a single such line shows that the second and third
    // requests did no work.
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "mode 13h"), 1);
    // The adapter's own palettes: its text DAC, and its grey conversion.
    EXPECT_EQ(px::TextPalette[7 * 3], 42);
    // Register 1 is blue, with red 0 and blue 42 in colour; equal components show that the grey
    // conversion took place.
    EXPECT_EQ(px::TextGreyPalette[1 * 3], px::TextGreyPalette[1 * 3 + 2]);
}

struct ModeCase {
    uint16_t mode;
    bool grey;
    // The lines of the px screen, which go beyond the adapter's text rows in the graphics modes:
    // 100 for 3225h and 200 for 3250h.
    uint16_t lines;
    int rows;
    uint8_t videoMode;
    const px::PaletteTable* palette;
};

TEST_F(Startup, SetScreenMode) {
    // Mode 0003h uses the colour palette even with grey on, while the other modes follow the grey
    // setting. The two graphics modes take the VGA tables, the text modes the text tables.
    const ModeCase cases[] = {
        {0x0003, true, 25, 25, 0x03, &px::TextPalette},
        {0x8025, false, 25, 25, 0x03, &px::TextPalette},
        {0x8025, true, 25, 25, 0x03, &px::TextGreyPalette},
        {0x8050, false, 50, 50, 0x03, &px::TextPalette},
        {0x3225, false, 100, 25, 0x13, &px::VgaPalette},
        {0x3250, true, 200, 25, 0x13, &px::VgaGreyPalette},
    };
    ASSERT_EQ(Parse({}), std::nullopt);
    for (const ModeCase& c : cases) {
        px::Settings.GreyOn = c.grey;
        px::SetScreenMode(c.mode);
        EXPECT_EQ(pc::VideoMode(), c.videoMode) << std::hex << c.mode;
        EXPECT_EQ(px::ScreenLines, c.lines) << std::hex << c.mode;
        // A line takes 160 bytes in every mode, so 50 lines end at 7999 and 200 lines at 31999.
        EXPECT_EQ(px::ScreenLastOffset, c.lines * 160 - 1) << std::hex << c.mode;
        // Text rows have no meaning in mode 13h, so the 25 in the graphics cases is never
        // compared.
        if (c.videoMode == 0x03) {
            EXPECT_EQ(pc::VideoTextRows(), c.rows) << std::hex << c.mode;
        }
        std::array<uint8_t, 768> dac{};
        pc::ReadDac(dac);
        EXPECT_EQ(dac, *c.palette) << std::hex << c.mode;
        EXPECT_FALSE(pc::VideoCursorVisible()) << std::hex << c.mode;
    }
    // Any other word changes nothing but the cursor.
    px::SetScreenMode(0x1234);
    // The mode and lines are still those of the last case, 3250h.
    EXPECT_EQ(pc::VideoMode(), 0x13);
    EXPECT_EQ(px::ScreenLines, 200);
}

TEST_F(Startup, ExitShowsThePictureAndPutsTheCursorBelowIt) {
    ASSERT_EQ(Parse({"/M:50"}), std::nullopt);
    px::SetScreenMode(0x8050);
    // 8000 bytes cover all 50 rows, so any row that the exit picture fails to overwrite would
    // still show a Z.
    std::fill_n(pc::TextMemory(), 8000, 'Z');
    // The value stays -1 if ExitProgram returns normally, so the check for 0 also proves that it
    // ended by throwing.
    int code = -1;
    try {
        px::ExitProgram();
    } catch (const pc::ProgramExit& exit) {
        code = exit.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pc::VideoMode(), 0x03);
    EXPECT_EQ(pc::VideoTextRows(), 25);
    EXPECT_EQ(RowChars(15, 79), std::string(79, '\xC4'));
    EXPECT_EQ(RowChars(18), std::string(80, ' '));
    // The video functions count from 0, so this is the row that RowChars calls 18, the blank one
    // checked above.
    EXPECT_EQ(pc::VideoCursorRow(), 17);
    EXPECT_EQ(pc::VideoCursorColumn(), 0);
    EXPECT_TRUE(pc::VideoCursorVisible());
    EXPECT_EQ(pc::VideoCursorShape(), 0x0607);
}

}  // namespace
