/*
 * Hands the viewer's functions to the renderer as callbacks in RenderSeam, which must happen
 * before a render that needs them. Preview cells arrive as a render offset and become a pixel
 * offset on the way.
 */
#include "px/view/renderer_connection.h"

#include "px/render/render_seam.h"
#include "px/view/colour_modes.h"
#include "px/view/preview.h"
#include "px/view/scrollback.h"

namespace px {

void ConnectRendererToViewer() {
    RenderSeam.OpenLines = CreateScrollbackFile;
    RenderSeam.FinishedLine = WriteScrollLine;
    RenderSeam.CloseLines = CloseScrollbackFile;
    // With false, the attribute store does not move along with the rows.
    RenderSeam.WindowScrolled = [] { BlankLineBelow(false); };
    RenderSeam.PreviewCell = [](uint8_t c, uint8_t attribute, uint16_t renderPos) {
        PlotCellAt(c, attribute, CellPixelOffset(renderPos));
    };
    RenderSeam.NewShade = AllocateShadeColour;
    RenderSeam.ToggleAscii = ToggleAscii;
    RenderSeam.ToggleGrey = ToggleGrey;
    RenderSeam.ToggleIce = ToggleIce;
}

}  // namespace px
