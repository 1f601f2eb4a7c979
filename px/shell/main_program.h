// The main program of PX: start-up, the scan, then the view-all mode or the
// browser loop; it ends only through ExitProgram.
#pragma once

#include "px/sys/text.h"

namespace px {

// A file to show at once, before the browser's first screen, with the
// highlight on it ("C:\ART.ANS"); empty for none. Without a mask of its
// own the browser then lists "*.*", so that the file is among the names.
extern PathText StartFile;

void MainProgram();

}  // namespace px
