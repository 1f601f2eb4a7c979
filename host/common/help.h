// What --help, --version and a usage error print: the program's own lines
// (from its Program description) around the host options both programs share.
#pragma once

#include <string>

namespace host {

struct Program;

// "Usage: NAME [host options] [--] ARGUMENTS" and a pointer to --help.
std::string ShortUsage(const std::string& name, const Program& program);
std::string HelpText(const std::string& name, const Program& program);
std::string VersionText(const std::string& name, const Program& program);

}  // namespace host
