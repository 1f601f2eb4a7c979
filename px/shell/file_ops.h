// Copy, move and delete of the tagged files, or of the highlighted file
// when none is tagged. Nothing is shown; the main loop shows the result, and
// what was not made is reported to the machine, which tells the user when
// the run ends.
#pragma once

#include "px/sys/text.h"

namespace px {

// Alt-C: asks for a target directory and copies there.
void CopyTagged();
// Alt-M: moves each file there (MoveFile): a source goes only once it is
// whole at the target.
void MoveTagged();
// Alt-D: deletes without asking.
void DeleteTagged();

// Draws the destination box over the dimmed middle of the browser and
// returns the directory typed, in capitals; empty when cancelled.
LineText TargetDirPrompt();

}  // namespace px
