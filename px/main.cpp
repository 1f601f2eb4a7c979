// PX, Pembrix: the art browser and viewer.
#include <string>
#include <string_view>

#include "host/run.h"
#include "px/export/export.h"
#ifndef __EMSCRIPTEN__
#include "px/export/collection_export.h"
#endif
#include "px/shell/main_program.h"
#include "px/export/thumbnail.h"
#include "px/shell/other_formats.h"
#include "px/view/scrollback.h"

namespace {

constexpr const char* kSummary =
    R"(Pembrix, the art browser and viewer, on a small emulated PC.

  DIRECTORY      drive C: is that directory; PX browses it with its default
                 masks (*.OST and *.KOB); add '*.*' to list every file
  FILE           drive C: is the file's directory; PX shows the file at
                 once, then browses every file there with it highlighted
  PACK           an art pack (ZIP, LHA, RAR, 7z, ISO 9660, tar plain or
                 with gzip, bzip2, xz, lzip or zstd, ARJ, ARC) as the
                 read-only drive D: beside drive C: (its directory), read
                 where it lies; PX browses every file in it; an archive of
                 another kind (ZOO, CAB, ACE, ...) is refused by name
  PX switches    /M: /B: /SS: /SEC: /A: /G: /I: /S: /V /L: /P, and a DOS
                 file specification such as '*.ANS' or C:\ART\*.*;
                 'px --terminal /?' shows them on PX's own usage screen
Switches, a DOS file specification (a word with * or ?, a drive letter or
a backslash) and every word after --root DIR go to PX's command line
unchanged; a first other word that names no host file or directory is an
error ("No such file or directory", exit status 1).

  px --export [--nine-dot] [--sauce] ART.ANS PICTURE.png|.bin
                 renders ART.ANS as PX shows it and writes the picture, in
                 8-dot cells or with --nine-dot the VGA's 9-dot cells; XBin,
                 ADF, IDF, TundraDraw, PCBoard and Avatar pieces in their
                 own width, palette and font; --sauce follows the SAUCE
                 record's width, iCE flag, letter spacing, aspect and font
  px --export [--nine-dot] [--sauce] [--thumbnails SIZE] [--shard K/N]
              [--jobs N] [--prune] INPUT... OUTDIR/
                 every piece of the folders, packs and files, to pictures
                 (and thumbnails) beneath OUTDIR and OUTDIR/index.jsonl; a
                 later run draws only what changed, --prune removes the
                 outputs of pieces that are gone
  px --thumbnail SIZE ART PICTURE.png
                 the first screen a viewing shows of ART (a piece, a BIN
                 screen, a PCX image, or a pack's first piece), at most SIZE
                 pixels on its long side: the file manager's thumbnailer
)";

void OpenAtStart(const std::string& dosPath) { px::StartFile.Assign(dosPath); }

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--export") {
#ifndef __EMSCRIPTEN__
        if (px::IsCollectionExport(argc, argv)) return px::RunCollectionExport(argc, argv);
#endif
        return px::RunExport(argc, argv);
    }
    if (argc >= 2 && std::string_view(argv[1]) == "--thumbnail") return px::RunThumbnail(argc, argv);
    host::Program program;
    program.entry = px::MainProgram;
    program.version = "(Pembrix) " PEMBRIX_VERSION;
    program.arguments = "[DIRECTORY | FILE | PACK] [PX switches] [DOS file specification]";
    program.summary = kSummary;
    program.openAtStart = OpenAtStart;
    program.title = "Pembrix";
    const int status = host::Run(argc, argv, program);
    // A viewing stopped from outside leaves no scratch file behind.
    px::DiscardScrollbackFile();
    px::DiscardOtherFormatScratch();
    return status;
}
