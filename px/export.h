// px --export [--nine-dot] [--sauce] IN OUT: renders IN as a viewing with
// scrollback on would, in the 80x25 window, and writes every line that
// reaches the scrollback to OUT: ".bin" the raw cells (160 bytes a line),
// ".png" the picture in the 8x16 font with the text palette and iCE colours,
// in 8-dot cells (640 pixels wide) or with --nine-dot the VGA's 9-dot cells
// (720). No screen, no window.
// XBin, ADF, IDF and TundraDraw pieces are drawn from their cells at their
// own width, palette and font (".bin": columns x 2 bytes a line), PCBoard
// and Avatar screens rendered as the ANSI they mean. --sauce follows the
// SAUCE record's width, iCE flag, letter spacing, aspect ratio and font.
// SIGINT, SIGTERM, SIGHUP or SIGQUIT remove the temporary directory and a
// partly written OUT, and end the process with 128 + signal.
#pragma once

namespace px {

// argv[1] is "--export". Returns the process's exit code.
int RunExport(int argc, char** argv);

}  // namespace px
