// The main program of PX: start-up, the scan, then the view-all mode or the
// browser loop; it ends only through ExitProgram.
#pragma once

namespace px {

void MainProgram();

}  // namespace px
