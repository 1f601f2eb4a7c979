// The viewing sequence: the highlighted file or, as a slide show, every
// tagged file, dispatched to the viewers by extension; and the view-all
// mode that shows the whole list without the browser.
#pragma once

#include "px/sys/text.h"

namespace px {

void ViewSelection();
void ViewFile(const PathText& path);
[[noreturn]] void RunViewAll();

}  // namespace px
