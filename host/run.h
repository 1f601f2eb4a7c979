// Starting a program on the platform from a Linux command line.
//
//   PROGRAM [host options] [--] [DOS command line]
//
// Host options come first; everything after them, or after a lone "--", is
// the DOS command line, split at blanks as DOS does.
//   --window              an SDL window; real time
//   --terminal            the text terminal on stdin/stdout; real time
//   --headless            no window, no terminal; virtual time
//   (none of them)        the window when $DISPLAY or $WAYLAND_DISPLAY is set
//                         and SDL opens one, else the terminal when stdin and
//                         stdout are terminals, else headless with a note
//   --root DIR            drive C: (default: the current directory)
//   --drive L=DIR         a further drive; L=PACK.ZIP mounts an art pack
//                         (a ZIP archive) as a read-only drive
//                         (host/common/archive_drive.h)
//   --cd DOSPATH          DOS current directory at start (default C:\)
//   --clock "YYYY-MM-DD HH:MM:SS"
//   --free-memory KB      conventional memory free (default 600)
//   --disk-free KB        what drive writes may still store (default: no limit)
//   --no-mouse
//   --keys "TOKENS" / --script FILE   the input (see host/common/script.h);
//                         type-ahead in the window and the terminal
//   --final PATH          dump the display when the program ends (repeatable)
//   --trace FILE          one line per platform event
// The process exits with the program's exit code; 124 when a headless
// script ends while the program waits for input; 130 when the window is
// closed or Ctrl-C is typed in the terminal; 128 + n after signal n
// (SIGINT, SIGTERM, SIGHUP, SIGQUIT) in the terminal.
#pragma once

namespace host {

using ProgramEntry = void (*)();

int Run(int argc, char** argv, ProgramEntry entry);

}  // namespace host
