// The one place that decides what a word of the command line names on the
// host: an existing directory or file that becomes drive C:, an art pack (a
// file whose content or name shows an archive) that becomes a drive of its
// own beside its directory, or a word for the program's own DOS command line
// (a switch, a DOS file specification).
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace host {

enum class HostPathKind { None, Directory, File, Archive };

struct HostPath {
    HostPathKind kind = HostPathKind::None;
    // Canonical: absolute, links followed.
    std::filesystem::path path;
    // Its index among the words looked at.
    std::size_t word = 0;
    // Kind None: why the first word that is no switch, when it can only be
    // meant as a host path, names nothing usable ("No such file or
    // directory"), or why a file or folder it names cannot be read
    // ("Permission denied"); empty when there is no such word.
    std::string problem;
};

// A DOS switch as PX's command line writes one: "/" or "-" and then "?",
// one letter, or letters followed by ":" and a value ("/?", "/V", "-P",
// "/M:VGA50", "/SEC:12"). Such a word is never a host path, even where a
// host directory of that name exists; "/tmp" or "-art" may be.
bool IsSwitchWord(std::string_view word);

// A word that only DOS reads as a file specification: it holds a wildcard
// ("*" or "?"), a drive letter ("C:") or a backslash ("*.ANS", "C:\ART\",
// "ART\*.*").
bool IsDosFileSpec(std::string_view word);

// The first word that is not a switch, when it names an existing host
// directory or file (relative to the process's current directory); kind
// None otherwise. A file whose content shows an archive (of a kind the pack
// drive reads or not), or whose name ends as a pack's does (".zip" in any
// case, ".tar.gz", ...), is an Archive. When that word names nothing there
// and is no DOS file specification either, or names a file or folder that
// cannot be opened for reading (a folder: listed and searched), problem
// says why (the system's words for it).
HostPath FindHostPath(const std::vector<std::string>& words);

}  // namespace host
