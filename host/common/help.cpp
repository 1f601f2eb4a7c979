/*
 * Builds the usage, help and version texts by joining the given name with the Program's own
 * strings; the help text adds the host option list from OptionHelp and the exit status.
 */
#include "host/common/help.h"

#include "host/common/option_table.h"
#include "host/run.h"

namespace host {

namespace {

// The raw string starts with a newline right after its opening parenthesis. OptionHelp ends its
// last line itself, so that newline becomes the blank line before this paragraph.
constexpr const char* kExitStatus = R"(
Exit status: the program's own; 1 when the first word that is no switch
names no host file or folder and is no DOS file specification (no * or ?,
drive letter or backslash), or names one that cannot be read; 2 for bad
usage; 124 when a headless script ends while the program waits for input;
130 when the window is closed or Ctrl-C is typed in the terminal; 128 + n
after signal n.
)";

}  // namespace

std::string ShortUsage(const std::string& name, const Program& program) {
    return "Usage: " + name + " [host options] [--] " + program.arguments + "\nTry '" + name +
           " --help' for more.\n";
}

std::string HelpText(const std::string& name, const Program& program) {
    return "Usage: " + name + " [host options] [--] " + program.arguments + "\n\n" + program.summary + "\n" +
           OptionHelp(OptionScope::Host) + kExitStatus;
}

std::string VersionText(const std::string& name, const Program& program) {
    return name + " " + program.version + "\n";
}

}  // namespace host
