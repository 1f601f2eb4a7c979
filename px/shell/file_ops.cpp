// The tagged-file operations.
#include "px/core/state.h"
#include "px/shell/file_list.h"
#include "px/shell/file_ops.h"

#include <initializer_list>
#include <string>
#include <string_view>

#include "px/render/pipe_writer.h"
#include "px/shell/line_input.h"
#include "px/sys/files.h"
#include "px/sys/services.h"

namespace px {

namespace {

constexpr uint8_t kTargetInputLength = 50;
constexpr std::size_t kLongestDosPath = 79;

struct BoxPiece {
    std::string_view text;
    uint8_t times = 1;
};

// One line of the box: each piece written the given number of times.
LineText BoxLine(std::initializer_list<BoxPiece> pieces) {
    LineText line;
    for (const BoxPiece& piece : pieces) {
        for (uint8_t i = 0; i < piece.times; ++i) line.Append(piece.text);
    }
    return line;
}

// A directory followed by a name, or false when the whole would not reach
// DOS unchanged: a cut path could name some other file.
bool JoinPath(const PathText& directory, uint16_t entry, PathText& path) {
    const Text<12> name = FileListName(entry);
    if (directory.length + name.length > kLongestDosPath) return false;
    path = directory;
    path.Append(name.view());
    return true;
}

// A source is deleted by a move only once it is whole at the target; a
// copy that fails leaves no target and keeps the source. Whatever is not
// made is reported, for the note the user gets when the run ends.
void ApplyTo(FileOperation operation, const PathText& targetDir, uint16_t entry) {
    const Text<12> name = FileListName(entry);
    if (name.Empty()) return;
    PathText source;
    PathText target;
    const std::string_view targetView = operation == FileOperation::Delete ? std::string_view() : targetDir.view();
    if (!JoinPath(BrowserState.BrowseDir, entry, source) ||
        (operation != FileOperation::Delete && !JoinPath(targetDir, entry, target))) {
        const std::string whole = std::string(BrowserState.BrowseDir.view()) + std::string(name.view());
        ReportRefusedOperation(operation, whole, targetView, "its path is longer than DOS takes");
        return;
    }
    uint16_t result = 0;
    switch (operation) {
    case FileOperation::Delete: result = DeleteFile(source); break;
    case FileOperation::Copy: result = CopyFile(source, target); break;
    case FileOperation::Move: result = MoveFile(source, target); break;
    }
    ReportFileOperation(operation, source.view(), targetView, result);
}

void ApplyToSelection(FileOperation operation, const PathText& targetDir) {
    bool tagged = false;
    for (uint16_t i = 1; i <= BrowserState.FileCount; ++i) {
        if (TagFlags[i] == 0) continue;
        ApplyTo(operation, targetDir, i);
        tagged = true;
    }
    if (!tagged) ApplyTo(operation, targetDir, BrowserState.CurrentIndex);
}

void CopyOrMove(FileOperation operation) {
    const LineText typed = TargetDirPrompt();
    if (typed.Empty()) return;
    PathText targetDir(typed.view());
    if (targetDir[targetDir.length - 1] != '\\') targetDir.Append('\\');
    ApplyToSelection(operation, targetDir);
}

}  // namespace

LineText TargetDirPrompt() {
    for (uint8_t row = 11; row <= 15; ++row) PaintAttributes(row, 1, 0x08, 80, 0);
    SetCursorPos(12, 1);
    WritePipeText(BoxLine({{"|08 \xDC\xDB\xDB", 1}, {"\xDF", 3}, {"\xB2", 1}, {"\xDF", 36},
                           {"|78\xB2\xB2|08 ", 1}, {"\xDF", 28}, {"\xDB\xDB\xDC\r\n", 1}}));
    WritePipeText(BoxLine({{"|08\xDE\xDB |07enter destination:", 1}, {" ", 56}, {"|08\xDB\xDD\r\n", 1}}));
    WritePipeText(BoxLine({{"|08 \xDF\xDB\xDB", 1}, {"\xDC", 10}, {"\xB2\xB2 ", 1}, {"\xDC", 45},
                           {"\xB2", 1}, {"\xDC", 6}, {"\xB2\xB2", 1}, {"\xDC", 4},
                           {"\xDB\xDB\xDF|07\r\n", 1}}));
    WritePipeText("|0F");
    SetCursorPos(13, 23);
    NormalCursor();
    LineText typed = LineInput(kTargetInputLength);
    HideCursor();
    return typed;
}

void CopyTagged() { CopyOrMove(FileOperation::Copy); }
void MoveTagged() { CopyOrMove(FileOperation::Move); }
void DeleteTagged() { ApplyToSelection(FileOperation::Delete, PathText()); }

}  // namespace px
