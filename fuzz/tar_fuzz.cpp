// The pack reader on any bytes, read as a tar, plain and compressed (its
// stream checked to the end, kept in memory or unpacked again):
// fuzz/pack_check.h says what must hold.
#include "fuzz/pack_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakePackFolder("tar_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckPack(data, size, {"pack.tar", "pack.tgz"});
    return 0;
}
