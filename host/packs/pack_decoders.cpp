// The decoders that run as programs of their own, as every build runs them
// (natively in a process, pack_process.cpp; in the web page's worker,
// compiled to WebAssembly): the program, its name for a person, and its
// options before the archive's path.
#include "host/packs/pack_internal.h"

namespace host::pack_detail {

// -p: the data to standard output as it is; -qq: nothing else.
const Decoder kUnzip{"unzip", "Info-ZIP's unzip", {"-p", "-qq"}};
const Decoder k7Zip{"7zz", "7-Zip (7zz)", {"x", "-so", "-y", "-bd", "-tarj"}};
const Decoder kNomarch{"nomarch", "nomarch", {"-p"}};

}  // namespace host::pack_detail
