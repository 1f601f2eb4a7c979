// reader: one issue of the disk magazine.
#include "host/run.h"
#include "reader/data_file.h"
#include "reader/main_sequence.h"

namespace {

// Describes the reader to the host layer and hands over control: main fills a host::Program with
// the entry routine, the help texts and the data file name, and host::Run's result becomes the
// exit code.
constexpr const char* kSummary =
    R"(The reader of the disk magazine Fenk #4, on a small emulated PC. It reads
the issue from FENK-04.DAT in drive C:.

  DIRECTORY      drive C: is that directory, which holds FENK-04.DAT
  DATAFILE       a file named FENK-04.DAT (in any letter case); drive C: is
                 its directory
Without either and without --root, drive C: is the folder FENK-04.DAT was
installed to (share/pembrix beside bin/), or the executable's own folder.
)";

}  // namespace

int main(int argc, char** argv) {
    host::Program program;
    program.entry = reader::MainSequence;
    program.version = "(Pembrix) " PEMBRIX_VERSION;
    program.arguments = "[DIRECTORY | DATAFILE]";
    program.summary = kSummary;
    // data() carries no length; this works because kDataFileName views a whole literal, which ends
    // in a null.
    program.dataFile = reader::kDataFileName.data();
    program.title = "Fenk #4";
    return host::Run(argc, argv, program);
}
