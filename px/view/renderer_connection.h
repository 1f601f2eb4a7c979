// Fills the renderer's seam with the viewer's ends: the scrollback file for
// finished lines, the screen's scroll, the preview band for cells, and the
// colour toggles.
#pragma once

namespace px {

void ConnectRendererToViewer();

}  // namespace px
