// Writes the manual pages and the shells' completions from their templates,
// with the option lists made from the option table
// (host/common/option_table.h):
//
//   option_pages troff|bash|zsh TEMPLATE OUTPUT
//
// In a troff template the lines ".\" @options SCOPE" and ".\" @synopsis
// SCOPE" (SCOPE host, export or collection) become the options of that
// scope as .TP entries, or as a usage line's [--option VALUE] words; in a
// shell template the line "# @table" becomes that shell's form of the
// whole table. Every other line is copied as it is.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "host/common/option_table.h"

namespace {

using host::OptionRow;
using host::OptionScope;
using host::ValueKind;

// Splits at blanks. The results are views into text, so the string behind it must outlive them. A
// blank at the front adds no word, so "a  b" gives "a" and "b", and an empty text gives an empty
// list.
std::vector<std::string_view> Words(std::string_view text) {
    std::vector<std::string_view> words;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        if (blank != 0) words.push_back(text.substr(0, blank));
        if (blank == std::string_view::npos) break;
        text.remove_prefix(blank + 1);
    }
    return words;
}

// One pass over text: what is put in is not looked at again. Quoted depends on this, as its
// replacement for a quote holds quotes itself.
std::string Replaced(std::string_view text, char from, std::string_view to) {
    std::string out;
    for (char c : text) {
        if (c == from) out += to;
        else out += c;
    }
    return out;
}

// ---- troff ----

// Text as troff prints it: backslashes and minus signs escaped, a line
// that would start with a control character guarded.
std::string Troff(std::string_view text) {
    std::string out;
    // Going by the characters of the source keeps the backslashes added here from being escaped in
    // their turn.
    for (char c : text) {
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
    }
    // Troff takes a line that begins with '.' or an apostrophe as a request and would print
    // nothing of it. \& has no width, so ".x" becomes "\&.x" and prints as ".x". Just the start of
    // the text is guarded, so text must be a single line.
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

// A help phrase as a sentence: a capital first letter and a full stop.
std::string Sentence(std::string_view help) {
    std::string text(help);
    // ASCII has the capitals 32 below the small letters: 'a' is 97, 'A' is 65. Help that starts
    // with a digit, a sign or a capital keeps its first character.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 32);
    return text + ".";
}

// Name in bold, value in italics, then the alias in bold. A row --foo with value N and alias -f
// gives "\fB\-\-foo\fR \fIN\fR, \fB\-f\fR". The value stands once, after the name, and empty parts
// leave no trace.
std::string TroffOptionName(const OptionRow& row) {
    std::string out = "\\fB" + Troff(row.name) + "\\fR";
    if (!row.value.empty()) out += " \\fI" + Troff(row.value) + "\\fR";
    if (!row.alias.empty()) out += ", \\fB" + Troff(row.alias) + "\\fR";
    return out;
}

// Keeps the order of the table. Both scope and group must match, so with the empty group that
// TroffOptions passes for export and collection, a row of those scopes that names a group is left
// out.
void TroffEntries(std::ostream& out, OptionScope scope, std::string_view group) {
    for (const OptionRow& row : host::OptionTable()) {
        if (row.scope != scope || row.group != group) continue;
        // Sentence comes before Troff: it needs the plain first letter, and the guard against
        // control characters has to see the finished text.
        out << ".TP\n" << TroffOptionName(row) << "\n" << Troff(Sentence(row.help)) << "\n";
    }
}

// Returns false for a scope it doesn't know, which main reports with the template's line number.
// Nothing has been written to out in that case.
bool TroffOptions(std::ostream& out, std::string_view scope) {
    if (scope == "host") {
        // The groups lead here, not the table: a host row appears under the group whose name it
        // carries, so a row with a group name missing from OptionGroups would not reach the manual
        // page.
        for (const host::OptionGroup& group : host::OptionGroups()) {
            out << ".SS " << Troff(group.name) << "\n";
            if (!group.note.empty()) out << Troff(Sentence(group.note)) << "\n";
            TroffEntries(out, OptionScope::Host, group.name);
        }
        return true;
    }
    if (scope == "export") TroffEntries(out, OptionScope::Export, "");
    else if (scope == "collection") TroffEntries(out, OptionScope::Collection, "");
    else return false;
    return true;
}

bool TroffSynopsis(std::ostream& out, std::string_view scope) {
    // A collection's usage line holds the export options first, then its own; "export" gets the
    // first part alone. Any other scope, host included, is refused.
    std::vector<OptionScope> scopes = {OptionScope::Export};
    if (scope == "collection") scopes.push_back(OptionScope::Collection);
    else if (scope != "export") return false;
    std::string line;
    for (OptionScope wanted : scopes) {
        for (const OptionRow& row : host::OptionTable()) {
            if (row.scope != wanted) continue;
            if (!line.empty()) line += ' ';
            line += "[" + TroffOptionName(row) + "]";
        }
    }
    out << line << "\n";
    return true;
}

// ---- shells ----

// In single quotes for sh and zsh alike.
std::string Quoted(std::string_view text) { return "'" + Replaced(text, '\'', "'\\''") + "'"; }

// Export and Collection share one word because BashTable also puts their names into one list,
// _pembrix_options_export. The words must match the $1 that the bash template passes to
// _pembrix_value_of.
std::string ScopeWord(OptionScope scope) {
    switch (scope) {
    case OptionScope::Host: return "host";
    case OptionScope::Command: return "command";
    case OptionScope::Export:
    case OptionScope::Collection: return "export";
    case OptionScope::Switch: return "switch";
    }
    // Reached only by a value outside the enumerators. With no default label, a compiler can warn
    // when a new scope has no case.
    return "";
}

// These words are a contract with the bash template, which finds them in _pembrix_kind. A changed
// word must change there and in the list BashTable writes above the function.
std::string KindWord(ValueKind kind) {
    switch (kind) {
    case ValueKind::None: return "";
    case ValueKind::Text: return "text";
    case ValueKind::Choice: return "choice";
    case ValueKind::Directory: return "directory";
    case ValueKind::File: return "file";
    case ValueKind::DriveAndPath: return "drive";
    case ValueKind::Clock: return "clock";
    }
    return "";
}

// The names of the options of some scopes, aliases included.
std::string NameList(std::initializer_list<OptionScope> scopes) {
    std::string list;
    for (const OptionRow& row : host::OptionTable()) {
        bool wanted = false;
        // The flag is gathered over all wanted scopes before the row is used, so a row is listed
        // once and the list follows the table's order, not that of scopes.
        for (OptionScope scope : scopes) wanted = wanted || row.scope == scope;
        if (!wanted) continue;
        for (std::string_view name : {row.name, row.alias}) {
            if (name.empty()) continue;
            if (!list.empty()) list += ' ';
            list += name;
        }
    }
    return list;
}

// Each switch with each of its values ("/M:25"), or alone ("/SEC:", "/V").
std::vector<std::pair<std::string, std::string_view>> SwitchWords() {
    std::vector<std::pair<std::string, std::string_view>> words;
    for (const OptionRow& row : host::OptionTable()) {
        if (row.scope != OptionScope::Switch) continue;
        // Switches of other kinds are offered by their bare name, even when a value may follow.
        if (row.kind != ValueKind::Choice) {
            words.emplace_back(std::string(row.name), row.help);
            continue;
        }
        // Name and choice are joined with nothing between, so the name must bring its own colon:
        // "/M:" with the choices "25 43" gives "/M:25" and "/M:43". A Choice row with no choices
        // gives no word.
        for (std::string_view choice : Words(row.choices)) words.emplace_back(std::string(row.name) + std::string(choice), row.help);
    }
    return words;
}

// Writes the word lists as plain shell variables, then a function with one case arm for each
// option that takes a value.
void BashTable(std::ostream& out) {
    out << "# Made from the option table (host/common/option_table.cpp) by tools/option_pages.\n";
    out << "_pembrix_options_host=" << Quoted(NameList({OptionScope::Host})) << "\n";
    out << "_pembrix_options_command=" << Quoted(NameList({OptionScope::Command})) << "\n";
    out << "_pembrix_options_export=" << Quoted(NameList({OptionScope::Export, OptionScope::Collection})) << "\n";
    std::string switches;
    for (const auto& [word, help] : SwitchWords()) switches += (switches.empty() ? "" : " ") + word;
    out << "_pembrix_switches=" << Quoted(switches) << "\n";
    std::string masks;
    for (const host::DosMask& mask : host::DosMasks()) masks += (masks.empty() ? "" : " ") + std::string(mask.mask);
    out << "_pembrix_masks=" << Quoted(masks) << "\n";
    out << "# What option $2 of scope $1 (host, command, export) takes: sets\n"
           "# _pembrix_kind (directory, file, drive, clock, choice, text; empty when it\n"
           "# takes no value) and _pembrix_choices (the values, or a file's endings).\n"
           "_pembrix_value_of() {\n"
           "    _pembrix_kind= _pembrix_choices=\n"
           "    case $1:$2 in\n";
    for (const OptionRow& row : host::OptionTable()) {
        // An option without an arm leaves both variables empty, as the function's first line sets
        // them; that is how the template learns that no value follows.
        if (row.kind == ValueKind::None || row.scope == OptionScope::Switch) continue;
        out << "    " << ScopeWord(row.scope) << ":" << row.name << ") _pembrix_kind=" << KindWord(row.kind);
        // Quoted because the choices are parted by blanks; bare, the shell would take the second
        // one for a command.
        if (!row.choices.empty()) out << " _pembrix_choices=" << Quoted(row.choices);
        out << " ;;\n";
    }
    out << "    esac\n"
           "}\n";
}

// zsh's _arguments and _describe read ':', '[', ']' and '\' in their own way.
std::string ZshEscaped(std::string_view text, std::string_view special) {
    // The caller names the special characters, since they differ by place: brackets inside a help
    // text, colons between the parts of an entry, '*' and '?' in masks. With ":" as special,
    // "/M:25" becomes "/M\:25".
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) out += '\\';
        out += c;
    }
    return out;
}

// The help up to its first "; " outside brackets: what zsh shows beside
// the option.
std::string_view Brief(std::string_view help) { return help.substr(0, host::FindOutsideBrackets(help, "; ", "[]()")); }

// The last part of an _arguments entry: what zsh offers for the value. An empty action, as for
// Text, shows the message and offers nothing.
std::string ZshAction(const OptionRow& row) {
    switch (row.kind) {
    case ValueKind::None:
    case ValueKind::Text: return "";
    case ValueKind::Choice: return "(" + ZshEscaped(row.choices, ":\\") + ")";
    case ValueKind::Directory: return "_files -/";
    case ValueKind::File: {
        // For a file the choices are endings: "abc xyz" gives _files -g "*.(abc|xyz)". Without
        // endings all files are offered.
        const std::vector<std::string_view> endings = Words(row.choices);
        if (endings.empty()) return "_files";
        std::string pattern;
        for (std::string_view ending : endings) pattern += (pattern.empty() ? "" : "|") + std::string(ending);
        return "_files -g \"*.(" + pattern + ")\"";
    }
    // This function and _pembrix_clock are written by ZshTable; the names must agree.
    case ValueKind::DriveAndPath: return "_pembrix_drive";
    case ValueKind::Clock: return "_pembrix_clock";
    }
    return "";
}

// Builds one _arguments entry: marks and exclusions, the name, the help in brackets, then
// ":message:action" if the row has a value. A Text option --foo with value N and help "set it"
// gives "--foo[set it]:N:".
std::string ZshArgument(const OptionRow& row, std::string_view name) {
    std::string entry;
    if (row.repeatable) entry += '*';
    // The options of a group that is one of its options exclude each other.
    for (const host::OptionGroup& group : host::OptionGroups()) {
        if (!group.oneOf || group.name != row.group) continue;
        std::string others;
        for (const OptionRow& other : host::OptionTable()) {
            // In a oneOf group of --a, --b and --c, the entry of --a starts with "(--b --c)", so
            // zsh stops offering those two once --a is typed.
            if (other.scope == row.scope && other.group == row.group && other.name != row.name) {
                others += (others.empty() ? "" : " ") + std::string(other.name);
            }
        }
        entry += "(" + others + ")";
    }
    // For _arguments a hyphen in the exclusion list stands for all options: after a command no
    // further option is offered.
    if (row.scope == OptionScope::Command) entry += "(-)";
    entry += std::string(name) + "[" + ZshEscaped(Brief(row.help), "[]\\") + "]";
    if (!row.value.empty()) {
        std::string message(row.value);
        std::erase(message, '"');
        // Colons part the fields here, so one inside the message has to be escaped or zsh would
        // take the rest for the action.
        entry += ":" + ZshEscaped(message, ":\\") + ":" + ZshAction(row);
    }
    return entry;
}

void ZshArray(std::ostream& out, std::string_view name, std::initializer_list<OptionScope> scopes) {
    out << name << "=(\n";
    for (const OptionRow& row : host::OptionTable()) {
        bool wanted = false;
        for (OptionScope scope : scopes) wanted = wanted || row.scope == scope;
        if (!wanted) continue;
        // A command's value is the word after it (px --thumbnail SIZE).
        OptionRow shown = row;
        // Works on the copy, so the table stays as it is. With the value empty, ZshArgument ends
        // after the help, and the value is described in _pembrix_command_values instead.
        if (row.scope == OptionScope::Command) shown.value = "";
        // Name and alias get an entry each, with the same help and action; the quotes keep an
        // entry one element of the array.
        for (std::string_view alias : {row.name, row.alias}) {
            if (!alias.empty()) out << "  " << Quoted(ZshArgument(shown, alias)) << "\n";
        }
    }
    out << ")\n";
}

void ZshTable(std::ostream& out) {
    out << "# Made from the option table (host/common/option_table.cpp) by tools/option_pages.\n";
    // The actions of the kinds of value that zsh has none for.
    out << "# L=DIR or L=PACK (--drive).\n"
           "_pembrix_drive() {\n"
           "  if compset -P '[A-Za-z]='; then\n"
           "    _files\n"
           "  else\n"
           "    compadd -S '' -- D= E= F= G=\n"
           "  fi\n"
           "}\n"
           "# A date and time: now (--clock).\n"
           "_pembrix_clock() {\n"
           "  compadd -- \"$(date '+%Y-%m-%d %H:%M:%S')\"\n"
           "}\n";
    ZshArray(out, "_pembrix_host_arguments", {OptionScope::Host});
    std::string valued;
    for (const OptionRow& row : host::OptionTable()) {
        // Names are added with a blank before them and substr(1) below drops the first blank. The
        // table must therefore hold at least one host option with a value, as substr(1) throws on
        // an empty string.
        if (row.scope == OptionScope::Host && !row.value.empty()) valued += " " + std::string(row.name);
    }
    out << "# The host options that take a value.\n_pembrix_host_valued=(" << valued.substr(1) << ")\n";
    ZshArray(out, "_pembrix_command_arguments", {OptionScope::Command});
    ZshArray(out, "_pembrix_export_arguments", {OptionScope::Export, OptionScope::Collection});
    // The argument that follows a command: its message and action.
    out << "typeset -gA _pembrix_command_values\n_pembrix_command_values=(\n";
    for (const OptionRow& row : host::OptionTable()) {
        if (row.scope != OptionScope::Command || row.value.empty()) continue;
        // Key and value of an associative array. The key is written without quotes, so a command's
        // name must hold nothing the shell treats specially.
        out << "  " << row.name << " " << Quoted(ZshEscaped(row.value, ":\\") + ":" + ZshAction(row)) << "\n";
    }
    out << ")\n_pembrix_switches=(\n";
    // The first colon that isn't escaped parts the word from its description: "/M:25" is written
    // as "/M\:25:" and the help.
    for (const auto& [word, help] : SwitchWords()) out << "  " << Quoted(ZshEscaped(word, ":") + ":" + std::string(help)) << "\n";
    out << ")\n_pembrix_masks=(\n";
    for (const host::DosMask& mask : host::DosMasks()) {
        out << "  " << Quoted(ZshEscaped(mask.mask, ":*?") + ":" + std::string(mask.help)) << "\n";
    }
    out << ")\n";
}

}  // namespace

// The whole result is gathered in memory and the output opened only at the end, so a bad template
// leaves an earlier output file as it was. Returns 2 for wrong usage, 1 for a failure.
int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: option_pages troff|bash|zsh TEMPLATE OUTPUT\n";
        return 2;
    }
    const std::string_view language = argv[1];
    std::ifstream in(argv[2]);
    if (!in) {
        std::cerr << "option_pages: cannot read " << argv[2] << "\n";
        return 1;
    }
    std::ostringstream out;
    // The blank at the end belongs to the marker; what follows must be exactly the scope, and a
    // trailing blank would make it unknown.
    constexpr std::string_view kOptions = ".\\\" @options ";
    constexpr std::string_view kSynopsis = ".\\\" @synopsis ";
    int lineNumber = 0;
    for (std::string text; std::getline(in, text);) {
        ++lineNumber;
        const std::string_view line = text;
        bool made = true;
        if (language == "troff" && line.starts_with(kOptions)) {
            made = TroffOptions(out, line.substr(kOptions.size()));
        } else if (language == "troff" && line.starts_with(kSynopsis)) {
            made = TroffSynopsis(out, line.substr(kSynopsis.size()));
        } else if ((language == "bash" || language == "zsh") && line == "# @table") {
            if (language == "bash") BashTable(out);
            else ZshTable(out);
        } else if (line.starts_with(language == "troff" ? ".\\\" @" : "# @")) {
            // A marker that matched nothing above, such as a misspelt one, stops the run instead
            // of being copied into the result. Ordinary template comments therefore must not begin
            // with the marker's prefix.
            made = false;
        } else {
            out << line << "\n";
        }
        if (!made) {
            std::cerr << argv[2] << ":" << lineNumber << ": no such list: " << line << "\n";
            return 1;
        }
    }
    std::ofstream file(argv[3], std::ios::binary);
    file << out.str();
    // Flushing brings a write error to light now, while it can still be reported. A file that
    // failed to open is caught here too, since its stream is already in a failed state.
    if (!file.flush()) {
        std::cerr << "option_pages: cannot write " << argv[3] << "\n";
        return 1;
    }
    return 0;
}
