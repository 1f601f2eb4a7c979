/*
 * Turns failures into lines of text. FileOperationNotes makes one Note per failed report, a kind
 * at a time, and NoteLines decides which get their own line and which are only counted. Nothing is
 * printed here; the caller gets the lines.
 */
#include "host/common/notes.h"

#include <map>

#include "host/common/utf8.h"

namespace host {

std::vector<std::string> NoteLines(const std::vector<Note>& notes, bool all,
                                   const std::function<std::string(size_t items)>& countHead) {
    constexpr size_t kShown = 5;
    std::vector<std::string> lines;
    size_t items = 0;
    std::map<std::string, size_t> byReason;
    std::vector<std::string> order;
    for (const Note& note : notes) {
        if (note.general) {
            lines.push_back(note.line);
            continue;
        }
        // items is read before it is incremented, so items 0 to 4 are shown. Later ones still
        // reach the tally below.
        if (all || items < kShown) lines.push_back(note.line);
        ++items;
        std::string reason = note.reason.substr(0, note.reason.find(" ("));
        // The map sorts by reason, so order keeps the sequence of first appearance for the count
        // line.
        if (byReason[reason]++ == 0) order.push_back(reason);
    }
    // Exactly five items give no count line; six give five lines and a count of six.
    if (!all && items > kShown) {
        std::string count = countHead(items);
        for (size_t i = 0; i < order.size(); ++i)
            count += (i ? ", " : " ") + std::to_string(byReason[order[i]]) + " as \"" + order[i] + "\"";
        count += " (--all-notes lists every one)";
        lines.push_back(count);
    }
    return lines;
}

std::vector<std::string> FileOperationNotes(const std::vector<pc::FileReport>& reports, bool all) {
    struct Kind {
        pc::FileOperation operation;
        const char* done;
    };
    constexpr Kind kKinds[] = {
        {pc::FileOperation::Copy, "copied"}, {pc::FileOperation::Move, "moved"}, {pc::FileOperation::Delete, "deleted"}};
    std::vector<std::string> lines;
    for (const Kind& kind : kKinds) {
        size_t asked = 0;
        std::vector<Note> notes;
        for (const pc::FileReport& report : reports) {
            if (report.operation != kind.operation) continue;
            // Successes count too, since the count line reads "failed of asked".
            ++asked;
            if (report.failure.empty()) continue;
            std::string line = "\"" + PrintableText(report.source) + "\" was not " + kind.done;
            if (!report.target.empty()) line += " to \"" + PrintableText(report.target) + "\"";
            notes.push_back({line + ": " + report.failure, report.failure});
        }
        // Called per kind, so copies, moves and deletes each have their own limit of five. With no
        // failures it returns nothing.
        const std::vector<std::string> told = NoteLines(notes, all, [&](size_t items) {
            return std::to_string(items) + " of " + std::to_string(asked) + " tagged files were not " + kind.done + ":";
        });
        lines.insert(lines.end(), told.begin(), told.end());
    }
    return lines;
}


}  // namespace host
