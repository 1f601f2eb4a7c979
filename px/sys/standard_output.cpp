// DOS standard output (int 21h, AH=40h on handle 1): the console driver
// writes at the BIOS cursor and moves it on.
#include "platform/dos.h"
#include "px/sys/services.h"

namespace px {

void WriteStandardOutput(std::string_view bytes) { pc::DosWriteStdout(bytes); }

}  // namespace px
