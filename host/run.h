// Starting a program on the platform from a Linux command line.
//
//   PROGRAM [host options] [--] [DOS command line]
//
// Host options come first; everything after them, or after a lone "--", is
// the DOS command line, split at blanks as DOS does.
//   --headless            no window, no terminal; virtual time
//   --root DIR            drive C: (default: the current directory)
//   --drive L=DIR         a further drive
//   --cd DOSPATH          DOS current directory at start (default C:\)
//   --clock "YYYY-MM-DD HH:MM:SS"
//   --free-memory KB      conventional memory free (default 600)
//   --disk-free KB        what drive writes may still store (default: no limit)
//   --no-mouse
//   --keys "TOKENS" / --script FILE   the input (see host/common/script.h)
//   --final PATH          dump the display when the program ends (repeatable)
//   --trace FILE          one line per platform event
// The process exits with the program's exit code; 124 when a headless
// script ends while the program waits for input.
#pragma once

namespace host {

using ProgramEntry = void (*)();

int Run(int argc, char** argv, ProgramEntry entry);

}  // namespace host
