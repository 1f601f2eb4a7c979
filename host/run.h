// Starting a program on the platform from a Linux command line.
//
//   PROGRAM [host options] [--] [DOS command line]
//
// Host options come first; everything after them, or after a lone "--", is
// the DOS command line, split at blanks as DOS does. Without --root, the
// first word of it that is no switch and names an existing host directory
// or file is taken out of it: drive C: is that directory, or the file's
// directory (host/common/host_path.h); a first such word that names
// nothing on the host and holds no wildcard, drive letter or backslash
// ends the process with "PROGRAM: NAME: No such file or directory" and exit
// status 1 ("Permission denied" for one that cannot be read). The host
// options are rows of one table (host/common/option_table.h), from which
// --help (or -h), the manual pages and the completions are made.
// An unknown or malformed host option prints the short usage; exit code 2.
//
// Time. Headless, time is virtual: it moves when the program lets it pass
// (the BIOS wait, the retrace, the bell) and with the key script: an idle
// call lets 1 ms pass, unless the program let time pass itself since its
// previous idle call; a program that only polls (more than 1000 looks at
// the keyboard or mouse in a row at one moment, with no idle call between)
// lets 100 us pass with each further look while a script event is still
// ahead, so that a script's waits fall due in loops that never idle (such
// loops take only "!" events). In the window and the terminal time is real:
// a wait of N us ends N us after it began (the front-end's own time outside
// waits and a late wake-up are taken off the next waits, up to 50 ms);
// an idle call after a wait does not sleep; one that sleeps wakes at the
// next frame, the next type-ahead event or input, whichever comes first.
//
// The process exits with the program's exit code; 124 when a headless
// script ends while the program waits for input; 130 when the window is
// closed or Ctrl-C is typed in the terminal; 128 + n after signal n
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT; the first one when several come) in
// every front-end, which ends the program as any other end does, so it
// leaves no scratch file behind.
#pragma once

#include <string>

namespace host {

using ProgramEntry = void (*)();

// A program as the front-ends start it.
struct Program {
    ProgramEntry entry = nullptr;
    // What --version prints after the program's name.
    const char* version = "";
    // The usage line's words after "[--]".
    const char* arguments = "[DOS command line]";
    // What --help says of them and of the program, before the host options.
    std::string summary;
    // The data file the program opens by this name from the current
    // directory (reader's issue). A host file named on the command line must
    // have this name; without --root or a host path, drive C: is the folder
    // the file was installed to (or lies in beside the executable).
    const char* dataFile = nullptr;
    // Called before the entry with the DOS path of the host file named on
    // the command line (PX shows it at once).
    void (*openAtStart)(const std::string& dosPath) = nullptr;
    // The window's title ("Pembrix"); without one, the program's file name.
    const char* title = nullptr;
};

int Run(int argc, char** argv, const Program& program);
// A program that needs nothing but its entry.
int Run(int argc, char** argv, ProgramEntry entry);

}  // namespace host
