// The viewing of one text-art file: rendered straight onto the screen or
// into the scrollback behind the processing box, then ended by the timed
// slide-show wait, the continue prompt, or the paging loop.
#pragma once

#include <cstdint>

#include "px/sys/text.h"

namespace px {

constexpr uint16_t kLeaveViewer = 0xFFFF;

// Result of the last input poll: 0 nothing (or a handled toggle),
// kLeaveViewer to leave or stop, otherwise the key code.
extern uint16_t ViewerKey;

void ViewTextFile(const PathText& path);
void PollScrollIn();
void PollViewerInput();
void Beep();
// In a view-all run: takes the keys waiting and sets AbortRequested when one
// of them is Escape. The way out of files that show nothing to leave (a
// refused image, a file gone since the scan), which read no key themselves.
void TakeViewAllEscape();
// Enters the picture's display mode with iCE colour in force (entering a
// mode restores blinking).
void EnterPictureMode();

// The TopLine at which a picture shorter than the screen stands centred.
uint16_t CentredTarget();

}  // namespace px
