// The host options that come before a program's own DOS command line.
#pragma once

#include <string>
#include <vector>

#include "host/common/host_path.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace host {

// The front-end that runs the program; Automatic picks the window when a
// display is available, else the terminal, else headless.
enum class FrontEnd { Automatic, Headless, Window, Terminal };

struct Options {
    // --headless was given (the same as frontEnd == FrontEnd::Headless).
    bool headless = false;
    FrontEnd frontEnd = FrontEnd::Automatic;
    // The machine as the program finds it, the DOS command line included.
    pc::MachineConfig machine;
    // The key script, from --keys and --script in the order given.
    struct ScriptSource {
        // "--keys" or the script file's path.
        std::string name;
        std::string text;
    };
    std::vector<ScriptSource> scripts;
    std::vector<std::string> finalDumps;
    // Empty: no trace.
    std::string traceFile;
    // --record FILE: what the screen did, as FILE.png and FILE.cast
    // (host/common/recording.h); empty: no recording.
    std::string recordFile;
    // --help and --version: print and end before the program starts.
    bool help = false;
    bool version = false;
    // --root was given; a host path among the DOS words is then a DOS word.
    bool rootGiven = false;
    // The host directory or file named among the DOS words, taken out of
    // them; drive C: is the directory, or the file's directory.
    HostPath hostPath;
    // "NAME: No such file or directory" when the first DOS word that is no
    // switch can only be meant as a host path and names nothing there: the
    // program does not start (exit status 1).
    std::string hostPathError;
    // --nine-dot: .png dumps with the VGA's 9-dot text cells (720x400).
    pc::CellWidth pictureCells = pc::CellWidth::EightDots;
    // --all-notes: a line for every member left out of a pack and every file
    // not copied, moved or deleted, not the first few and a count.
    bool allNotes = false;
};

// Parses argv[1..]. On a usage error returns false with a message (without
// the program name) in error. Without --root, the first DOS word that is no
// switch and names an existing host directory or file (FindHostPath) leaves
// the DOS command line and sets drive C:; one that names nothing and is no
// DOS file specification either sets hostPathError. The options are the
// table's (host/common/option_table.h); "-h" is --help.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// The refusal of a dump (named "--final PATH" or "snap:PATH") that would
// write the picture --record writes, where only one of them would be left;
// "" when it writes another file or there is no recording. Paths are taken
// from the current folder, and one named through "." or "..", relatively or
// absolutely, is the same file.
std::string DumpOverRecording(const Options& options, const std::string& named, const std::string& path);

// Splits a command tail at blanks (spaces and tabs), as DOS does.
std::vector<std::string> SplitCommandTail(const std::string& tail);

// "YYYY-MM-DD HH:MM:SS" to a date and time; false when malformed or out of range.
bool ParseClock(const std::string& text, pc::DateTime& clock);

// The program's name for messages: the last component of argv[0].
std::string ProgramName(const char* argv0);

}  // namespace host
