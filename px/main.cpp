// PX, Pembrix: the art browser and viewer.
#include <string>
#include <string_view>

#include "host/common/option_table.h"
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

// First part of the help text. Summary() puts a line break after it, and since the text already
// ends with one, a blank line separates it from the usage lines that follow.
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
error ("No such file or directory", exit status 1), and so is one that
cannot be read ("Permission denied").
)";

// Added straight after the usage line of a single export, so it carries its own indentation and
// ends with a line break for the next usage line to start on.
constexpr const char* kSingleExport =
    R"(                 draws ART as PX shows it and writes the picture (.png)
                 or its cells (.bin): ANSI and text art as rendered, a BIN
                 screen's 160 columns, a PCX image, XBin, ADF, IDF,
                 TundraDraw, PCBoard and Avatar pieces in their own width,
                 palette and font; it writes nothing but PICTURE
)";
// Follows the second --export usage line, the one that lists the Collection options beside the
// Export ones and takes several inputs and a directory.
constexpr const char* kCollectionExport =
    R"(                 every piece of the folders, packs and files given, as
                 pictures beneath OUTDIR in their shape, and OUTDIR/index.jsonl;
                 a later run draws only what is missing or changed
)";
constexpr const char* kThumbnail =
    R"(                 the first screen of ART's export (a piece, or a pack's
                 first piece), at most SIZE pixels on its long side: the
                 file manager's thumbnailer; it writes nothing but PICTURE
)";

// The summary, with the export's and the thumbnail's usage and options
// from the option table.
std::string Summary() {
    using host::OptionScope;
    // Makes one usage line, indented by two spaces and wrapped by the host. The option parts come
    // from the option table, so a new option shows up here without an edit; --thumbnail must stay
    // in the table's Command scope, because its value is read straight from the lookup below.
    auto usage = [](const std::string& line) { return "  " + host::Wrapped(line, 2, 14); };
    const std::string thumbnail = std::string(host::FindOption(OptionScope::Command, "--thumbnail")->value);
    return std::string(kSummary) + "\n" +
           usage("px --export " + host::OptionSynopsis({OptionScope::Export}) + " ART PICTURE.png|.bin") +
           kSingleExport +
           usage("px --export " + host::OptionSynopsis({OptionScope::Export, OptionScope::Collection}) +
                 " INPUT... OUTDIR/") +
           kCollectionExport + usage("px --thumbnail " + thumbnail + " ART PICTURE.png") + kThumbnail +
           "\nExport options:\n" + host::OptionHelp(OptionScope::Export) + "Those of a collection as well:\n" +
           host::OptionHelp(OptionScope::Collection);
}

// Handed to the host as a callback. It only stores the DOS path in StartFile and opens nothing
// itself.
void OpenAtStart(const std::string& dosPath) { px::StartFile.Assign(dosPath); }

}  // namespace

int main(int argc, char** argv) {
    // Only the first word selects a mode: "px --export A B.png" exports, while "px A --export"
    // goes on to host::Run with its words untouched. The argc test comes first so that argv[1] is
    // there to compare.
    if (argc >= 2 && std::string_view(argv[1]) == "--export") {
#ifndef __EMSCRIPTEN__
        // Both kinds of export begin with --export, so this test has to come before RunExport,
        // which would otherwise take collections too. An Emscripten build leaves it out and sends
        // every --export to RunExport.
        if (px::IsCollectionExport(argc, argv)) return px::RunCollectionExport(argc, argv);
#endif
        return px::RunExport(argc, argv);
    }
    // Like the exports, this returns before any host::Program is set up, so the clean-up at the
    // end of main is not run for it.
    if (argc >= 2 && std::string_view(argv[1]) == "--thumbnail") return px::RunThumbnail(argc, argv);
    host::Program program;
    program.entry = px::MainProgram;
    // The two literals are joined at compile time, so PEMBRIX_VERSION must be defined as a string
    // literal.
    program.version = "(Pembrix) " PEMBRIX_VERSION;
    program.arguments = "[DIRECTORY | FILE | PACK] [PX switches] [DOS file specification]";
    program.summary = Summary();
    program.openAtStart = OpenAtStart;
    program.title = "Pembrix";
    // The status is kept rather than returned at once, because the scratch files are discarded
    // only after the run has ended; the discarding does not change the exit status.
    const int status = host::Run(argc, argv, program);
    // A viewing stopped from outside leaves no scratch file behind.
    px::DiscardScrollbackFile();
    px::DiscardOtherFormatScratch();
    return status;
}
