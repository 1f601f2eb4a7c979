// The pack reader on any bytes, read as an ARC pack: its headers read here,
// its packed members unpacked by nomarch in a process of its own:
// fuzz/pack_check.h says what must hold.
#include "fuzz/pack_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakePackFolder("arc_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckPack(data, size, {"pack.arc"});
    return 0;
}
