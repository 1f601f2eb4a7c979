// Start-up checks of the data file and the reading of one section.
#include "reader/data_file.h"

#include <array>
#include <string_view>

#include "reader/screen_effects.h"
#include "reader/sys.h"

namespace reader {

namespace {

// Checks the data file at start-up and later feeds one article section to the renderer, line by
// line. OpenSection leaves the shared Section file just after the wanted marker, NextArticleLine
// reads on from there, and CloseSection ends the pass, so one section can be open at a time.
constexpr int kSauceBytes = 128;
constexpr std::string_view kEndMarker = "***-[END];";

TextFile Section;

}  // namespace

void CheckDataFile() {
    // Existence is tested first because HasSauceRecord also returns false for a file that cannot
    // be opened, which would give the wrong message.
    if (!FileExists(kDataFileName)) Fail("Error 234: FENK-04.DAT File Missing!", 100);
    if (!HasSauceRecord(kDataFileName)) Fail("Error 101: FENK-04.DAT Has Been Tampered With!", 101);
}

bool FileExists(std::string_view name) {
    if (name.empty()) return false;
    uint16_t handle = 0;
    if (FileOpenRead(name, handle) != 0) return false;
    return FileClose(handle) == 0;
}

bool HasSauceRecord(std::string_view name) {
    if (name.empty()) return false;
    uint16_t handle = 0;
    if (FileOpenRead(name, handle) != 0) return false;
    if (FileSeekFromEnd(handle, -kSauceBytes) != 0) {
        FileClose(handle);
        return false;
    }
    std::array<uint8_t, kSauceBytes> record{};
    uint16_t got = 0;
    const uint16_t error = FileRead(handle, record.data(), kSauceBytes, got);
    FileClose(handle);
    // A short read counts as failure, so the comparison sees only a full record.
    if (error != 0 || got < kSauceBytes) return false;
    return std::string_view(reinterpret_cast<const char*>(record.data()), 5) == "SAUCE";
}

void Fail(std::string_view message, int exitCode) {
    TextAttr = 0x07;
    WriteLine(message);
    ErrorBeep();
    FlushKeyboard();
    ShowCursor();
    ExitProgram(exitCode);
}

void ErrorBeep() {
    Sound(1000);
    Delay(200);
    NoSound();
}

void OpenSection(std::string_view key) {
    std::array<char, 5 + kMaxLineLength + 2> marker{};
    std::size_t length = 0;
    for (std::string_view part : {std::string_view("***-["), key, std::string_view("];")}) {
        for (char c : part) {
            if (length < marker.size()) marker[length++] = c;
        }
    }
    // The key INTRO gives "***-[INTRO];", and the whole line must match. If no line does, the file
    // is left at its end and the first NextArticleLine returns false.
    const std::string_view wanted(marker.data(), length);
    TextReset(Section, kDataFileName);
    LineText line;
    while (!TextEof(Section)) {
        TextReadLine(Section, line);
        if (line.View() == wanted) return;
    }
}

bool NextArticleLine(LineText& line) {
    if (TextEof(Section)) return false;
    TextReadLine(Section, line);
    // On false here, line holds the marker and not article text. The caller must stop, as another
    // call would read into the next section.
    return line.View() != kEndMarker;
}

void CloseSection() { TextClose(Section); }

}  // namespace reader
