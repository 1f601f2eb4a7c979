// Every option of the two programs' command lines in one table: the host
// options both take, PX's export, collection export and thumbnail, and
// PX's own DOS switches with their values. The parsers look their options
// up here; --help and the usage lines are formatted from it at run time,
// and the manual pages' option lists and the bash and zsh completions at
// build time (tools/option_pages.cpp), so none of them can lag the others.
// An option is one row; its effect is its parser's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace host {

enum class OptionScope : uint8_t {
    // Before the DOS command line of px and reader.
    Host,
    // px's first word: a command of its own instead of the browser.
    Command,
    // After --export: the single export and the collection export alike.
    Export,
    // After --export, for a collection only.
    Collection,
    // PX's own switches, as its usage screen writes them ("/M:").
    Switch,
};

// What an option's value is, for the completions.
enum class ValueKind : uint8_t {
    None,
    // Anything; nothing is offered.
    Text,
    // One of the row's choices.
    Choice,
    Directory,
    // A file; the row's choices are the endings offered (all files without).
    File,
    // L=DIR or L=PACK.
    DriveAndPath,
    // "YYYY-MM-DD HH:MM:SS"; the time now is offered.
    Clock,
};

struct OptionRow {
    OptionScope scope = OptionScope::Host;
    std::string_view name;
    // The value's name in the usage ("DIR"); empty when the option takes none.
    std::string_view value;
    ValueKind kind = ValueKind::None;
    // Blank-separated: the values offered, or a file's endings.
    std::string_view choices;
    // What it does: a phrase, lower case, no full stop.
    std::string_view help;
    // The heading a host option is listed under (OptionGroup).
    std::string_view group;
    // Given more than once, each counts.
    bool repeatable = false;
    // Another name for it ("-h").
    std::string_view alias;
};

// A heading of the host options and what it says of them all.
struct OptionGroup {
    std::string_view name;
    std::string_view note;
    // Its options exclude each other.
    bool oneOf = false;
};

// A DOS file specification offered after a host path.
struct DosMask {
    std::string_view mask;
    std::string_view help;
};

std::span<const OptionRow> OptionTable();
std::span<const OptionGroup> OptionGroups();
std::span<const DosMask> DosMasks();

// The row of that name (or alias) in that scope; nullptr when there is none.
const OptionRow* FindOption(OptionScope scope, std::string_view name);

// "[--nine-dot] [--sauce]": the options of the scopes for a usage line.
std::string OptionSynopsis(std::initializer_list<OptionScope> scopes);
// The options of a scope as --help lists them: "  --root DIR" and the help
// from column 26, wrapped before column 78; host options under their
// headings.
std::string OptionHelp(OptionScope scope);
// Text wrapped at blanks into lines of at most 76 columns, each ended by a
// new line: the first goes on from `column` (where its line stands), the
// others start at `indent`.
std::string Wrapped(std::string_view text, std::size_t column, std::size_t indent);
// Where `what` first stands in text from `from` on (itself outside them)
// outside the brackets of the pairs given ("[]" or "[]()"); npos when
// nowhere.
std::size_t FindOutsideBrackets(std::string_view text, std::string_view what, std::string_view pairs,
                                std::size_t from = 0);
// "--root DIR", "--clock \"YYYY-MM-DD HH:MM:SS\"", "--help, -h".
std::string OptionWithValue(const OptionRow& row);

}  // namespace host
