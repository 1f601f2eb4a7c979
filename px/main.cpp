// PX, Pembrix: the art browser and viewer.
#include "host/run.h"
#include "px/shell/main_program.h"

int main(int argc, char** argv) {
    return host::Run(argc, argv, px::MainProgram);
}
