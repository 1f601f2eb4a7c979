// Start-up and exit of PX: the settings' defaults, the switches and the file
// specification of the command line, the usage screen, the two memory
// blocks, the display modes and the single exit path.
#include "px/core/state.h"
#include "px/render/pipe_writer.h"
#include "px/render/render_buffer.h"
#include "px/shell/file_list.h"
#include "px/shell/screens.h"
#include "px/shell/startup.h"
#include "px/sys/files.h"
#include "px/sys/services.h"
#include "px/view/palettes.h"
#include "px/view/renderer_connection.h"
#include "px/view/screen_mode.h"

namespace px {

namespace {

constexpr uint16_t kFileListKb = 64;
constexpr uint16_t kViewerBlockKb = 16;
constexpr uint8_t kNotEnoughMemory = 1;

// Zero means no block is held. ExitProgram frees only nonzero segments, so it can run at any point
// of start-up.
uint16_t FileListSegment = 0;
uint16_t ViewerSegment = 0;
// AllocBlock's outcome arrives here through the address that ParseCommandLine hands to
// RegisterServiceAddresses; TakeBlock reads it after each allocation.
uint8_t MemoryError = 0;
bool StartupError = false;
uint8_t StartupErrorKind = 0;
// Set by "/P". It keeps a second "/P" from retrieving again, makes ParseCommandLine skip the
// built-in palettes, and tells ShowDosScreen to restore text mode.
bool SystemPalettesRetrieved = false;

// Characters from the 1-based position `from` on, at most `count` of them.
std::string_view Part(std::string_view text, std::size_t from, std::size_t count) {
    // A switch without a value ends here: "/M:" has 3 characters, so position 4 gives an empty
    // view where substr could otherwise throw. `from` must be at least 1.
    if (from > text.size()) return {};
    return text.substr(from - 1, count);
}

// The value of a switch's digits; 0 when any character is not a digit (a
// sign included) or there are none, so a value is never negative.
uint16_t NumberValue(std::string_view digits) {
    uint16_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return 0;
        // Callers pass at most two characters, so the result stays within 99: "30" goes 3, then 3
        // * 10 + 0 = 30. Five or more digits could wrap at 65536.
        value = static_cast<uint16_t>(value * 10 + (c - '0'));
    }
    return value;
}

// IsOn and IsOff are not opposites: both are false for an unknown word. The caller's choice of
// test therefore sets the fallback: "/A:XYZ" turns its setting off, while "/B:XYZ" leaves its
// setting on.
bool IsOn(std::string_view value) { return value == "ON" || value == "ACTIVE"; }
bool IsOff(std::string_view value) { return value == "OFF" || value == "INACTIVE"; }

bool Switch(std::string_view arg, std::string_view name) {
    std::size_t n = name.size() + 1;
    // The length test comes first, so an empty argument never reaches arg[0]. Names that take a
    // value include the colon, which keeps "S:" from matching "/SS:ON", where the compared
    // characters are "SS".
    if (arg.size() < n || (arg[0] != '/' && arg[0] != '-')) return false;
    return arg.substr(1, name.size()) == name;
}

bool WholeSwitch(std::string_view arg, std::string_view name) {
    // Demands the exact length, so "/VGA" is not taken for "/V".
    return Switch(arg, name) && arg.size() == name.size() + 1;
}

uint16_t DisplayModeValue(std::string_view arg) {
    // Position 4 is the first character after "/M:". Whatever matches none of the three tests,
    // "25" and an empty value included, gives Text25.
    if (Part(arg, 4, 2) == "50") return mode::Text50;
    if (Part(arg, 4, 5) == "VGA25") return mode::Vga25;
    if (Part(arg, 4, 5) == "VGA50") return mode::Vga50;
    return mode::Text25;
}

uint16_t SpeedValue(std::string_view arg) {
    // Reads a single digit: "/S:3" becomes 9600. A missing or non-digit value counts as 0 and,
    // like "/S:1", yields 0.
    const uint16_t n = NumberValue(Part(arg, 4, 1));
    switch (n) {
        case 1: return 0;
        case 2: return 14400;
        case 3: return 9600;
        case 4: return 2400;
        case 5: return 1200;
        default: return n;
    }
}

// One call of the writer per line, CR LF included. The fourth line is cut
// after "[/M:25|" so that the writer never sees the bar before "50" as a
// colour code.
void WriteUsage() {
    static constexpr std::string_view kLines[] = {
        "Pembrix v3.0",
        "(c) 1996 Pembrix Software. Freeware: copy it, do not sell it.",
        "",  // the rule
        "50|VGA25|VGA50] [/B:ON|OFF] [SS:ON|OFF] [/SEC:##]",
        "          [/A:ON|OFF] [/G:ON|OFF] [/I:ON|OFF] [/S:1|2|3|4|5 [/V] [/L:##] [/P]",
        "",
        "FileSpec : File path and mask, or just mask (ie C:\\ANSI\\*.* or *.*)",
        "      /M : Screen mode - 80x25, 80x50, VGA25, or VGA50 mode",
        "      /B : Set ScrollBack to on or off",
        "     /SS : Set SlideShow to on or off",
        "    /SEC : This is only in use when SlideShow is active and ScrollBack is",
        "           inactive.  ## specifies the number of seconds which should pass",
        "           before the next file is viewed, regardless of any keypresses.",
        "      /A : Set ASCII Mode to on or off",
        "      /G : Set Grey Scale to on or off",
        "      /I : Set KOB Color to on or off",
        "      /S : Speed - 1=No delay, 2=14400, 3=9600, 4=2400, 5=1200",
        "      /V : View all files in file mask, then exit",
        "      /L : This is only valid if '/V' was specified.",
        "           ## Specifies the number of times to loop through the list",
        "           of files (0 means loop until [ESCAPE] is pressed.",
        "      /P : Retrieve your system's palettes instead of using the",
        "           internal ones (it may take up to 10 seconds to retrieve them).",
        "",
    };
    // Both are indexes into kLines, so a line inserted above them must move them too.
    constexpr std::size_t kRuleLine = 2;
    constexpr std::size_t kUsageLine = 3;
    for (std::size_t i = 0; i < std::size(kLines); ++i) {
        LineText line(kLines[i]);
        if (i == kRuleLine) {
            for (int n = 0; n < 77; ++n) line.Append('\xC4');
        }
        if (i == kUsageLine) WritePipeText("Usage: PX [FileSpec] [/M:25|");
        line.Append("\r\n");
        WritePipeText(line);
    }
}

// The DOS messages go into text memory; after "/P" the graphics mode of the
// palette retrieval is still shown, so the text mode comes back first.
void ShowDosScreen() {
    if (SystemPalettesRetrieved) SetVideoMode(0x03);
}

// Applies one capitalised argument; the usage switch ends the program.
void ReadArgument(const LineText& argument, LineText& fileSpec) {
    std::string_view arg = argument.view();
    if (arg == "/?") {
        // Runs as soon as the argument is reached, so later arguments are not read. Halt can
        // bypass ExitProgram here because the memory blocks are taken only after the argument
        // loop.
        ShowDosScreen();
        WriteUsage();
        Halt(0);
    } else if (Switch(arg, "M:")) {
        Settings.DisplayMode = DisplayModeValue(arg);
    } else if (Switch(arg, "S:")) {
        Settings.Speed = SpeedValue(arg);
    } else if (Switch(arg, "A:")) {
        Settings.AsciiOn = IsOn(Part(arg, 4, 8));
    } else if (Switch(arg, "G:")) {
        Settings.GreyOn = IsOn(Part(arg, 4, 8));
    } else if (Switch(arg, "I:")) {
        Settings.IceOn = !IsOff(Part(arg, 4, 8));
    } else if (Switch(arg, "B:")) {
        Settings.ScrollbackOn = !IsOff(Part(arg, 4, 8));
    } else if (Switch(arg, "SS:")) {
        Settings.SlideShowOn = IsOn(Part(arg, 5, 8));
    } else if (Switch(arg, "SEC:")) {
        // The value starts at position 6, after "/SEC:". Two digits at most keep it within 99, so
        // the cast to a byte loses nothing.
        Settings.SlideSeconds = static_cast<uint8_t>(NumberValue(Part(arg, 6, 2)));
    } else if (WholeSwitch(arg, "V")) {
        Settings.ViewAllOn = true;
    } else if (Switch(arg, "L:")) {
        // Zero makes RunViewAll repeat until it is aborted, and a value that is not a number also
        // arrives as 0.
        Settings.LoopCount = static_cast<uint8_t>(NumberValue(Part(arg, 4, 2)));
    } else if (WholeSwitch(arg, "P")) {
        if (!SystemPalettesRetrieved) RetrieveSystemPalettes();
        SystemPalettesRetrieved = true;
    } else {
        // Whatever matched no switch is the file specification; with several, the last one wins.
        fileSpec = argument;
    }
}

void TakeBlock(uint16_t kilobytes, uint16_t& segment) {
    AllocBlock(kilobytes, segment);
    // On failure ExitProgram does not return, so a caller that gets control back holds a usable
    // segment. Clearing the segment first keeps ExitProgram from freeing a block that was never
    // obtained.
    if (MemoryError != 0) {
        segment = 0;
        StartupError = true;
        StartupErrorKind = kNotEnoughMemory;
        ExitProgram();
    }
}

void SplitFileSpec(const LineText& fileSpec) {
    PathText current;
    GetCurrentDir(current);
    // A root such as "C:\" already ends in a backslash, while "C:\ANSI" needs one, because
    // EntryPath appends file names directly to BrowseDir. The Empty test guards the index length -
    // 1.
    if (current.Empty() || current[current.length - 1] != '\\') current.Append('\\');
    BrowserState.BrowseDir = current;
    TakeFileSpec(fileSpec.view());
}

}  // namespace

void ParseCommandLine() {
    ScreenLines = 25;
    // Offset of the last byte of 25 rows of 80 two-byte cells: 25 * 80 * 2 - 1.
    ScreenLastOffset = 3999;
    PipeAttribute = 0x07;
    FileListSegment = 0;
    ViewerSegment = 0;
    FileList = nullptr;
    ViewerBlock = nullptr;
    StartupError = false;
    StartupErrorKind = 0;
    // The defaults must be in place before the argument loop, which overwrites single settings.
    Settings = SettingsRecord{};
    SystemPalettesRetrieved = false;
    LineText fileSpec;
    // Must precede the first TakeBlock, which learns of a failed allocation only through
    // MemoryError.
    RegisterServiceAddresses(RenderBuffer.data(), &MemoryError);

    // Arguments count from 1. They are capitalised first because the switch names and values are
    // compared in capitals only.
    for (uint16_t i = 1; i <= ParamCount(); ++i) ReadArgument(UpperCase(ParamStr(i)), fileSpec);

    TakeBlock(kFileListKb, FileListSegment);
    FileList = BlockPointer(FileListSegment);
    // If this second block fails, ExitProgram still frees the file list block taken above.
    TakeBlock(kViewerBlockKb, ViewerSegment);
    ViewerBlock = BlockPointer(ViewerSegment);
    // ScanDirectory writes through these addresses and returns at once while they are null, so
    // this follows the allocation and precedes any scan.
    RegisterFileList(FileList, &BrowserState.FileCount, kFileListLimit);

    if (!SystemPalettesRetrieved) LoadBuiltInPalettes();
    GetFont8Address();
    ConnectRendererToViewer();
    SetScreenMode(mode::Browser);
    ClearTextScreen();
    SplitFileSpec(fileSpec);
    MouseReset();
}

void ExitProgram() {
    // Frees what is held, then shows either the start-up error or the exit picture, and ends in
    // Halt. The picture needs the browser's screen mode and a cleared screen before it is copied.
    if (ViewerSegment != 0) FreeBlock(ViewerSegment);
    if (FileListSegment != 0) FreeBlock(FileListSegment);
    ViewerSegment = 0;
    FileListSegment = 0;
    if (StartupError) {
        ShowDosScreen();
        if (StartupErrorKind == kNotEnoughMemory) WritePipeText("Not enough memory!\r\n");
    } else {
        SetScreenMode(mode::Browser);
        ClearTextScreen();
        ShowExitScreen();
        // ExitScreen fills rows 1 to 17, so the cursor goes to the first free row below it.
        SetCursorPos(18, 1);
    }
    NormalCursor();
    Halt(StartupError ? 1 : 0);
}

}  // namespace px
