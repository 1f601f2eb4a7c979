/*
 * Holds the options as constant rows and derives the help text from them. OptionHelp picks the
 * rows of a scope and hands each to AppendOption, which places the name and lets AppendWrapped
 * flow the help text beside it. OptionSynopsis makes the short bracketed form, and both spell an
 * option through OptionWithValue, so they agree on its look. FindOutsideBrackets lets the wrapping
 * break between bracketed options but not inside one. Rows are listed in table order, so moving a
 * row moves it in the output.
 */
#include "host/common/option_table.h"

#include <array>

namespace host {
namespace {

// These constants are used both by the rows and by kGroups, because OptionHelp pairs them by
// comparing the text. A host row whose group equals no heading would still be found by FindOption
// but would be missing from the help.
constexpr std::string_view kFrontEnd = "Front-end";
constexpr std::string_view kMachine = "The machine";
constexpr std::string_view kInputOutput = "Input and output";

using enum OptionScope;
using enum ValueKind;

// Each row names only what it has; the rest keeps its default.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
// clang-format off
constexpr OptionRow kOptions[] = {
    {.scope = Host, .name = "--window", .help = "an SDL window; real time", .group = kFrontEnd},
    {.scope = Host, .name = "--terminal", .help = "the text terminal on stdin and stdout; real time",
     .group = kFrontEnd},
    {.scope = Host, .name = "--headless", .help = "no window, no terminal; virtual time", .group = kFrontEnd},
    {.scope = Host, .name = "--root", .value = "DIR", .kind = Directory, .help = "drive C: is DIR",
     .group = kMachine},
    {.scope = Host, .name = "--drive", .value = "L=DIR", .kind = DriveAndPath,
     .help = "drive L: is DIR (repeatable); L=PACK mounts an art pack (ZIP, LHA, RAR, 7z, ISO 9660, tar "
             "plain or with gzip, bzip2, xz, lzip or zstd, ARJ, ARC) as a read-only drive",
     .group = kMachine, .repeatable = true},
    {.scope = Host, .name = "--cd", .value = "DOSPATH", .kind = Choice, .choices = "C:\\",
     .help = "the DOS current directory at start (default C:\\)", .group = kMachine},
    {.scope = Host, .name = "--clock", .value = "\"YYYY-MM-DD HH:MM:SS\"", .kind = Clock,
     .help = "the DOS date and time at start (default: now)", .group = kMachine},
    {.scope = Host, .name = "--free-memory", .value = "KB", .kind = Text,
     .help = "conventional memory free, 0 to 640 (default 600)", .group = kMachine},
    {.scope = Host, .name = "--disk-free", .value = "KB", .kind = Text,
     .help = "what writes to your drives may still store (not the run's scratch drive; default: no limit)",
     .group = kMachine},
    {.scope = Host, .name = "--no-mouse", .help = "no mouse driver", .group = kMachine},
    {.scope = Host, .name = "--all-notes",
     .help = "list every member left out of a pack and every file not copied, moved or deleted, not only "
             "the first five and a count by reason",
     .group = kMachine},
    {.scope = Host, .name = "--keys", .value = "\"TOKENS\"", .kind = Text,
     .help = "keys, waits and snapshots to play, such as \"Down Enter wait:500 snap:shot.png Esc\"",
     .group = kInputOutput, .repeatable = true},
    {.scope = Host, .name = "--script", .value = "FILE", .kind = File, .help = "the same from a file",
     .group = kInputOutput, .repeatable = true},
    {.scope = Host, .name = "--final", .value = "PATH", .kind = File, .choices = "txt bin png dac json",
     .help = "dump the display when the program ends; PATH ends in .txt, .bin, .png, .dac or .json "
             "(repeatable)",
     .group = kInputOutput, .repeatable = true},
    {.scope = Host, .name = "--nine-dot",
     .help = ".png pictures (--final, snap:) in the VGA's 9-dot text cells, 720x400, not 8-dot ones, 640x400",
     .group = kInputOutput},
    {.scope = Host, .name = "--record", .value = "FILE", .kind = File,
     .help = "record what the screen does, timed by the machine's clock: FILE.png, an animated picture of the "
             "screen (a frame per change, cells as --nine-dot says), and FILE.cast, the terminal's output "
             "(asciicast v2)",
     .group = kInputOutput},
    {.scope = Host, .name = "--trace", .value = "FILE", .kind = File, .help = "one line per platform event",
     .group = kInputOutput},
    {.scope = Host, .name = "--help", .help = "the usage and the host options", .group = kInputOutput,
     .alias = "-h"},
    {.scope = Host, .name = "--version", .help = "the program's name and version", .group = kInputOutput},

    {.scope = Command, .name = "--export",
     .help = "renders a piece as PX shows it into a picture, or every piece of folders, packs and files "
             "into a folder of pictures"},
    {.scope = Command, .name = "--thumbnail", .value = "SIZE", .kind = Choice, .choices = "128 256 512 1024",
     .help = "the first screen of a piece's export (a pack's first piece), at most SIZE pixels on its long "
             "side; it writes nothing but its output"},

    {.scope = Export, .name = "--nine-dot",
     .help = "the VGA's 9-dot text cells (720 pixels wide), not 8-dot ones (640)"},
    {.scope = Export, .name = "--sauce",
     .help = "follow the piece's SAUCE record where the format means it: its width, iCE flag, letter "
             "spacing, aspect and font"},
    {.scope = Export, .name = "--columns", .value = "N", .kind = Choice, .choices = "40 80 132 160",
     .help = "text art laid out N columns wide (1 to 1024), a BIN read N columns to a line"},
    {.scope = Export, .name = "--ice",
     .help = "attribute bit 7 a bright background, over what the piece says"},
    {.scope = Export, .name = "--no-ice", .help = "attribute bit 7 blinks, over what the piece says"},
    {.scope = Export, .name = "--font", .value = "NAME", .kind = Text,
     .help = "a SAUCE font name, over the piece's own: IBM VGA, IBM VGA50, IBM EGA43 or IBM EGA, and a "
             "code page if wanted (437, 737, 775, 850, 852, 855, 857, 860-863, 865, 866, 869)"},
    {.scope = Export, .name = "--aspect",
     .help = "the legacy aspect ratio: the picture as the mode's screen fills a 4:3 tube (x1.2 in 8-dot "
             "cells, x1.35 in 9-dot ones)"},
    {.scope = Export, .name = "--blink",
     .help = "a piece whose cells blink as an animated PNG of its blink phases, 4/15 s each; any other the "
             "still picture"},

    {.scope = Collection, .name = "--thumbnails", .value = "SIZE", .kind = Choice, .choices = "128 256 512",
     .help = "also NAME.thumb.png: the first screen of the picture scaled down to at most SIZE pixels on "
             "its long side"},
    {.scope = Collection, .name = "--shard", .value = "K/N", .kind = Text,
     .help = "only the K-th of N shards, by an FNV-1a hash of the source path and member; the index is "
             "then OUTDIR/index-K-of-N.jsonl"},
    {.scope = Collection, .name = "--jobs", .value = "N", .kind = Text,
     .help = "N worker processes, forked from this one (default: one per core)"},
    {.scope = Collection, .name = "--prune",
     .help = "remove the outputs of the pieces the last index lists that this run does not find, and the "
             "folders that leaves empty (not beneath a folder or pack it cannot read)"},

    {.scope = Switch, .name = "/?", .help = "the usage screen"},
    {.scope = Switch, .name = "/M:", .value = "25|50|VGA25|VGA50", .kind = Choice,
     .choices = "25 50 VGA25 VGA50", .help = "screen mode"},
    {.scope = Switch, .name = "/B:", .value = "ON|OFF", .kind = Choice, .choices = "ON OFF",
     .help = "scrollback"},
    {.scope = Switch, .name = "/SS:", .value = "ON|OFF", .kind = Choice, .choices = "ON OFF",
     .help = "slide show"},
    {.scope = Switch, .name = "/SEC:", .value = "##", .kind = Text, .help = "seconds a slide stays"},
    {.scope = Switch, .name = "/A:", .value = "ON|OFF", .kind = Choice, .choices = "ON OFF",
     .help = "ASCII mode"},
    {.scope = Switch, .name = "/G:", .value = "ON|OFF", .kind = Choice, .choices = "ON OFF",
     .help = "grey scale"},
    {.scope = Switch, .name = "/I:", .value = "ON|OFF", .kind = Choice, .choices = "ON OFF",
     .help = "iCE colour"},
    {.scope = Switch, .name = "/S:", .value = "1|2|3|4|5", .kind = Choice, .choices = "1 2 3 4 5",
     .help = "speed: 1 no delay, 2 14400, 3 9600, 4 2400, 5 1200 bps"},
    {.scope = Switch, .name = "/V", .help = "view all files in the mask, then exit"},
    {.scope = Switch, .name = "/L:", .value = "##", .kind = Text, .help = "passes of a view-all run (0: until Escape)"},
    {.scope = Switch, .name = "/P", .help = "the system's palettes instead of the internal ones"},
};
#pragma GCC diagnostic pop

// The order here is the order of the headings in the help. An empty note leaves the heading as the
// name and a colon, without parentheses.
constexpr std::array kGroups = {
    OptionGroup{kFrontEnd,
                "without one of these: a window when $DISPLAY or $WAYLAND_DISPLAY is set, else the terminal when "
                "stdin and stdout are terminals, else headless",
                true},
    OptionGroup{kMachine, ""},
    OptionGroup{kInputOutput, "in the window and the terminal --keys and --script are type-ahead"},
};

constexpr std::array kMasks = {
    DosMask{"*.*", "every file"},           DosMask{"*.ANS", "ANSI art"},
    DosMask{"*.ASC", "ASCII art"},          DosMask{"*.ICE", "iCE colour art"},
    DosMask{"*.BIN", "BIN screens"},        DosMask{"*.PCX", "PCX images"},
    DosMask{"*.XB", "XBin pieces"},         DosMask{"*.DIZ", "pack descriptions"},
    DosMask{"*.NFO", "release notes"},
};
// clang-format on

// Where --help starts an option's help, and the width it keeps to.
constexpr std::size_t kHelpColumn = 25;
// Counted in characters from the left margin, so help text beside an option has 76 - 25 = 51
// characters a line.
constexpr std::size_t kHelpWidth = 76;

// Appends text as lines that each end in a newline; empty text appends nothing, not even that.
// column only says how much of the first line the caller has already filled.
void AppendWrapped(std::string& out, std::string_view text, std::size_t column, std::size_t indent) {
    bool first = true;
    while (!text.empty()) {
        // The subtraction is unsigned: column and indent must not exceed kHelpWidth, or room wraps
        // round to a huge number and nothing is broken.
        const std::size_t room = kHelpWidth - (first ? column : indent);
        // At the last blank that fits, outside brackets ("[--shard K/N]"
        // stays whole), else the first one there is.
        std::size_t cut = text.size();
        // What fits is taken whole, so the search for a blank runs only for text that is too long.
        if (cut > room) {
            std::size_t fits = std::string_view::npos;
            std::size_t later = std::string_view::npos;
            // Each call starts counting brackets at zero again. That is right here because the
            // search resumes just after a blank that was itself outside brackets. The loop ends at
            // the first blank beyond room, as later ones cannot be better.
            for (std::size_t i = FindOutsideBrackets(text, " ", "[]");
                 i != std::string_view::npos && later == std::string_view::npos;
                 i = FindOutsideBrackets(text, " ", "[]", i + 1)) {
                // fits moves on to the last blank at or before room, while later takes the first
                // one after it. A blank at index room still fits, since the cut leaves exactly
                // room characters before it. Index 0 is skipped because cutting there would give
                // an empty line.
                if (i > 0) (i <= room ? fits : later) = i;
            }
            cut = fits != std::string_view::npos ? fits : later;
            // With no usable blank the rest goes out as one overlong line rather than being split
            // inside a word or bracket.
            if (cut == std::string_view::npos) cut = text.size();
        }
        // The first line gets no indent, as the caller has already written up to column.
        if (!first) out += std::string(indent, ' ');
        out += text.substr(0, cut);
        out += '\n';
        // cut is at least 1, so every pass shortens text and the loop ends. The blank at the cut
        // is dropped by the next line, which keeps it from widening the following line's indent.
        text.remove_prefix(cut);
        while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
        first = false;
    }
}

void AppendOption(std::string& out, const OptionRow& row) {
    const std::string head = "  " + OptionWithValue(row);
    out += head;
    // At least two blanks must separate the option from its help, so a head of 23 characters is
    // the longest that shares the line. "  --root DIR" has 12 and is padded with 13 blanks; the
    // --clock head has 31, so its help starts on the next line.
    if (head.size() + 2 > kHelpColumn) {
        out += '\n';
        out += std::string(kHelpColumn, ' ');
    } else {
        out += std::string(kHelpColumn - head.size(), ' ');
    }
    AppendWrapped(out, row.help, kHelpColumn, kHelpColumn);
}

}  // namespace

// pairs lists each opening bracket directly before its closing one, so an even index opens and an
// odd one closes. In "[--shard K/N] x" with pairs "[]", the blank at index 8 is passed over and
// the one at 13 is returned.
std::size_t FindOutsideBrackets(std::string_view text, std::string_view what, std::string_view pairs,
                                std::size_t from) {
    // One depth serves all the pairs, so the kinds are not matched against each other. An
    // unmatched closing bracket takes it below zero, and nothing is found until an opening one
    // brings it back.
    int depth = 0;
    for (std::size_t i = from; i < text.size(); ++i) {
        const std::size_t bracket = pairs.find(text[i]);
        // Brackets are tested before what, so a what that starts with one of the pairs' characters
        // is not found.
        if (bracket != std::string_view::npos) {
            depth += bracket % 2 == 0 ? 1 : -1;
        } else if (depth == 0 && text.substr(i).starts_with(what)) {
            return i;
        }
    }
    return std::string_view::npos;
}

std::string Wrapped(std::string_view text, std::size_t column, std::size_t indent) {
    std::string out;
    AppendWrapped(out, text, column, indent);
    return out;
}

// The spans point into constant tables that last as long as the program, so callers may keep them
// and pointers to their rows.
std::span<const OptionRow> OptionTable() { return kOptions; }
std::span<const OptionGroup> OptionGroups() { return kGroups; }
std::span<const DosMask> DosMasks() { return kMasks; }

// The scope is part of the key because a name can occur in more than one: --nine-dot is both a
// Host and an Export row. The comparison is exact, including case and a switch's colon, so "/M:"
// is found and "/M" is not.
const OptionRow* FindOption(OptionScope scope, std::string_view name) {
    for (const OptionRow& row : kOptions) {
        // Without the check for an empty alias, an empty name would match the first row of the
        // scope that has none.
        if (row.scope == scope && (row.name == name || (!row.alias.empty() && row.alias == name))) return &row;
    }
    return nullptr;
}

std::string OptionWithValue(const OptionRow& row) {
    std::string text(row.name);
    // A switch's name already ends in its colon, so the value follows directly, as in "/SEC:##";
    // other options get a blank between.
    if (!row.value.empty()) text += (row.scope == Switch ? "" : " ") + std::string(row.value);
    if (!row.alias.empty()) text += ", " + std::string(row.alias);
    return text;
}

// Scopes come out in the order given, and the rows of each in table order. The brackets also keep
// an option and its value on one line when the result is passed through Wrapped.
std::string OptionSynopsis(std::initializer_list<OptionScope> scopes) {
    std::string text;
    for (OptionScope scope : scopes) {
        for (const OptionRow& row : kOptions) {
            if (row.scope != scope) continue;
            if (!text.empty()) text += ' ';
            text += "[" + OptionWithValue(row) + "]";
        }
    }
    return text;
}

std::string OptionHelp(OptionScope scope) {
    std::string out;
    // Only host rows carry a group, so the other scopes are one flat list without headings.
    if (scope != Host) {
        for (const OptionRow& row : kOptions) {
            if (row.scope == scope) AppendOption(out, row);
        }
        return out;
    }
    for (const OptionGroup& group : kGroups) {
        // Puts a blank line between groups but none before the first.
        if (!out.empty()) out += '\n';
        const std::string heading =
            std::string(group.name) + (group.note.empty() ? "" : " (" + std::string(group.note) + ")") + ":";
        // Headings start at the margin and use the full width, so a long note such as the
        // front-end one runs over several unindented lines.
        AppendWrapped(out, heading, 0, 0);
        for (const OptionRow& row : kOptions) {
            if (row.scope == Host && row.group == group.name) AppendOption(out, row);
        }
    }
    return out;
}

}  // namespace host
