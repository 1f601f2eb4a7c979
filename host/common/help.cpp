#include "host/common/help.h"

#include "host/run.h"

namespace host {

namespace {

// The host options; README.md and the manual pages (doc/) list the same.
constexpr const char* kHostOptions = R"(Front-end (default: a window when $DISPLAY or $WAYLAND_DISPLAY is set,
else the terminal when stdin and stdout are terminals, else headless):
  --window               an SDL window; real time
  --terminal             the text terminal on stdin and stdout; real time
  --headless             no window, no terminal; virtual time

The machine:
  --root DIR             drive C: is DIR
  --drive L=DIR          drive L: is DIR (repeatable); L=PACK mounts an art
                         pack (ZIP, LHA, RAR, 7z, ISO 9660, tar plain or
                         with gzip, bzip2, xz, lzip or zstd, ARJ, ARC) as a
                         read-only drive
  --cd DOSPATH           the DOS current directory at start (default C:\)
  --clock "YYYY-MM-DD HH:MM:SS"
                         the DOS date and time at start (default: now)
  --free-memory KB       conventional memory free, 0 to 640 (default 600)
  --disk-free KB         what writes to your drives may still store (not
                         the run's scratch drive; default: no limit)
  --no-mouse             no mouse driver
  --all-notes            list every member left out of a pack and every
                         file not copied, moved or deleted

Input and output:
  --keys "TOKENS"        keys, waits and snapshots to play, such as
                         "Down Enter wait:500 snap:shot.png Esc"
  --script FILE          the same from a file
  --final PATH           dump the display when the program ends; PATH ends
                         in .txt, .bin, .png, .dac or .json (repeatable)
  --nine-dot             .png pictures (--final, snap:) in the VGA's 9-dot
                         text cells, 720x400, not 8-dot ones, 640x400
  --record FILE          record what the screen does, timed by the machine's
                         clock: FILE.png, an animated picture of the screen
                         (a frame per change, cells as --nine-dot says), and
                         FILE.cast, the terminal's output (asciicast v2)
  --trace FILE           one line per platform event
  --help                 this text (also -h)
  --version              the program's name and version

In the window and the terminal --keys and --script are type-ahead.

Exit status: the program's own; 1 when the first word that is no switch
names no host file or folder and is no DOS file specification (no * or ?,
drive letter or backslash); 2 for bad usage; 124 when a headless
script ends while the program waits for input; 130 when the window is
closed or Ctrl-C is typed in the terminal; 128 + n after signal n.
)";

}  // namespace

std::string ShortUsage(const std::string& name, const Program& program) {
    return "Usage: " + name + " [host options] [--] " + program.arguments + "\nTry '" + name +
           " --help' for more.\n";
}

std::string HelpText(const std::string& name, const Program& program) {
    return "Usage: " + name + " [host options] [--] " + program.arguments + "\n\n" + program.summary + "\n" +
           kHostOptions;
}

std::string VersionText(const std::string& name, const Program& program) {
    return name + " " + program.version + "\n";
}

}  // namespace host
