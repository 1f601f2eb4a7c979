// PX, Pembrix: the art browser and viewer.
#include <string_view>

#include "host/run.h"
#include "px/export.h"
#include "px/shell/main_program.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string_view(argv[1]) == "--export") return px::RunExport(argc, argv);
    return host::Run(argc, argv, px::MainProgram);
}
