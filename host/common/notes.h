// Notes for standard error at the end of a piece of work, in one form for
// every kind (the members left out of a pack, the files a copy, move or
// delete did not reach): a line for each item up to five, then one line
// that counts them all by reason, or with --all-notes a line for each.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_reports.h"

namespace host {

struct Note {
    // The item's own line ("\"B.ANS\" left out: it is encrypted").
    std::string line;
    // What the count groups it by; the detail in parentheses is left out
    // ("it is packed with a method this program cannot unpack (method 80)"
    // counts as "it is packed with a method this program cannot unpack").
    std::string reason;
    // A line on the whole rather than one item: always shown, not counted.
    bool general = false;
};

// The lines in the notes' order: general lines where they come, the items'
// lines while fewer than five were shown, then the count, which starts with
// countHead(number of items) ("7 members left out in all:") and goes on
// with each reason's count in the order the reasons first came (' 6 as "it
// is encrypted", 1 as "..."') and "(--all-notes lists every one)". With
// all, every item's line and no count.
std::vector<std::string> NoteLines(const std::vector<Note>& notes, bool all,
                                   const std::function<std::string(size_t items)>& countHead);

// The notes of the copies, moves and deletes a program could not make for
// its user, each kind apart: '"/art/B.ANS" was not moved to "/usb/out": the
// target exists', and beyond five '7 of 12 tagged files were not moved:
// 5 as "the target exists", 2 as "no space left on device" (...)'.
std::vector<std::string> FileOperationNotes(const std::vector<pc::FileReport>& reports, bool all);

}  // namespace host
