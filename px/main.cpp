// PX, Pembrix: the art browser and viewer.
#include <string_view>

#include "host/run.h"
#include "px/export.h"
#include "px/shell/main_program.h"
#include "px/view/scrollback.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--export") return px::RunExport(argc, argv);
    const int status = host::Run(argc, argv, px::MainProgram);
    // A viewing stopped from outside leaves no scratch file behind.
    px::DiscardScrollbackFile();
    return status;
}
