// Viewing an XBin, ADF, iCE Draw, TundraDraw, PCBoard or Avatar piece.
#pragma once

#include "px/formats/piece.h"
#include "px/sys/text.h"

namespace px {

// The reading of the file (px/formats/piece.h): by its name alone when that
// decides, else from its first bytes and its SAUCE record.
PieceReading ReadPieceAt(const PathText& path);

// Views the file its reading calls one of these formats; false, with
// nothing shown, when it cannot be read as one.
bool ViewOtherFormat(const PathText& path, const PieceReading& reading);
// Removes the scratch copy of a viewing that was stopped from outside (the
// window closed, a signal, the end of a script).
void DiscardOtherFormatScratch();

}  // namespace px
