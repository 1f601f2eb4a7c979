// Viewing an XBin, ADF, iCE Draw, TundraDraw, PCBoard or Avatar piece.
#pragma once

#include "px/sys/text.h"

namespace px {

// Views the file when its extension names one of these formats and its
// bytes are one of them (read by content first); false, with nothing shown,
// otherwise.
bool ViewOtherFormat(const PathText& path);
// Removes the scratch copy of a viewing that was stopped from outside (the
// window closed, a signal, the end of a script).
void DiscardOtherFormatScratch();

}  // namespace px
