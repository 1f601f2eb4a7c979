// DOS at power-on: drives and current directories, the memory arena, no open
// files, no search; and standard output (handle 1), which the console device
// passes to the ANSI console driver.
#include "platform/console.h"
#include "platform/dos.h"
#include "platform/dos_drives.h"
#include "platform/internal.h"

namespace pc {

namespace internal {

void ResetDos(const MachineConfig& config) {
    dos::ResetDrives(config);
    dos::ResetMemory(config);
    dos::ResetFiles(config);
    dos::ResetSearch();
    dos::ResetReports();
}

}  // namespace internal

void DosWriteStdout(std::string_view bytes) { ConsoleWrite(bytes); }

}  // namespace pc
