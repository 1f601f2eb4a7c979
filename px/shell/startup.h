// Start-up and exit of PX: the command line read into the settings and the
// browse directory, the two memory blocks and the single exit path.
#pragma once

namespace px {

void ParseCommandLine();
[[noreturn]] void ExitProgram();

}  // namespace px
