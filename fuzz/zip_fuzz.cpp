// The pack reader on any bytes, read as a ZIP pack (its directory, or its
// local headers when that is missing) and as the formats libarchive reads
// (LHA, RAR, 7z, ISO), with RAR's own checks: fuzz/pack_check.h says what
// must hold.
#include "fuzz/pack_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::MakePackFolder("zip_fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::CheckPack(data, size, {"pack.zip", "pack.lzh"});
    return 0;
}
