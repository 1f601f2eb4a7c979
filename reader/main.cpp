// reader: one issue of the disk magazine.
#include "host/run.h"
#include "reader/main_sequence.h"

int main(int argc, char** argv) {
    return host::Run(argc, argv, reader::MainSequence);
}
