// PX, Pembrix: the art browser and viewer.
#include <string>
#include <string_view>

#include "host/run.h"
#include "px/export.h"
#include "px/shell/main_program.h"
#include "px/view/scrollback.h"

namespace {

constexpr const char* kSummary =
    R"(Pembrix, the art browser and viewer, on a small emulated PC.

  DIRECTORY      drive C: is that directory; PX browses it with its default
                 masks (*.OST and *.KOB); add '*.*' to list every file
  FILE           drive C: is the file's directory; PX shows the file at
                 once, then browses every file there with it highlighted
  PACK.ZIP       an art pack as the read-only drive D: beside drive C: (its
                 directory); PX browses every file in it
  PX switches    /M: /B: /SS: /SEC: /A: /G: /I: /S: /V /L: /P, and a DOS
                 file specification such as '*.ANS' or C:\ART\*.*;
                 'px --terminal /?' shows them on PX's own usage screen
A DOS word that names no host directory or file, a switch, and every word
after --root DIR, go to PX's command line unchanged.

  px --export [--nine-dot] [--sauce] ART.ANS PICTURE.png|.bin
                 renders ART.ANS as PX shows it and writes the picture, in
                 8-dot cells or with --nine-dot the VGA's 9-dot cells; XBin,
                 ADF, IDF, TundraDraw, PCBoard and Avatar pieces in their
                 own width, palette and font; --sauce follows the SAUCE
                 record's width, iCE flag, letter spacing, aspect and font
)";

void OpenAtStart(const std::string& dosPath) { px::StartFile.Assign(dosPath); }

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--export") return px::RunExport(argc, argv);
    host::Program program;
    program.entry = px::MainProgram;
    program.version = "(Pembrix) " PEMBRIX_VERSION;
    program.arguments = "[DIRECTORY | FILE | PACK.ZIP] [PX switches] [DOS file specification]";
    program.summary = kSummary;
    program.openAtStart = OpenAtStart;
    program.title = "Pembrix";
    const int status = host::Run(argc, argv, program);
    // A viewing stopped from outside leaves no scratch file behind.
    px::DiscardScrollbackFile();
    return status;
}
