// Copy, move and delete of the tagged files, or of the highlighted file
// when none is tagged. Nothing is reported; the main loop shows the result.
#pragma once

#include "px/sys/text.h"

namespace px {

// Alt-C: asks for a target directory and copies there.
void CopyTagged();
// Alt-M: as CopyTagged, deleting each source whose copy succeeded.
void MoveTagged();
// Alt-D: deletes without asking.
void DeleteTagged();

// Draws the destination box over the dimmed middle of the browser and
// returns the directory typed, in capitals; empty when cancelled.
LineText TargetDirPrompt();

}  // namespace px
