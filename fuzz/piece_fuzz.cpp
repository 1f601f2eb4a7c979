// Any bytes through the reading of a piece: the first byte picks the name
// (every ending the reading knows, and none), whether the SAUCE record is
// followed, and a width, iCE colours and a font asked for; the rest is the
// file. The reading must give a width of at least one column (at most
// 1024 but for an XBin's own header), and the cells it reads must hold
// together (fuzz/canvas_check.h) in the look's font.
#include <cstdint>
#include <cstdlib>

#include "fuzz/canvas_check.h"
#include "px/formats/piece.h"

namespace {

constexpr const char* kNames[] = {"ART.ANS", "ART.BIN", "ART.XB", "ART.ADF", "ART.IDF", "ART.TND",
                                  "ART.PCB", "ART.AVT", "ART.XYZ", "ART"};
constexpr const char* kFonts[] = {"", "IBM VGA50 866", "IBM EGA 850", "IBM VGA 869"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const uint8_t choice = size > 0 ? data[0] : 0;
    if (size > 0) {
        ++data;
        --size;
    }
    px::LookChoices choices;
    choices.followSauce = (choice & 0x10) != 0;
    choices.columns = (choice & 0x20) ? static_cast<uint16_t>(1 + choice * 4) : 0;
    if (choice & 0x40) choices.ice = (choice & 1) != 0;
    choices.font = kFonts[(choice >> 6) & 3];
    const px::PieceReading reading = px::ReadPiece(px::SampleOf(data, size), kNames[choice % 10], choices);
    const px::PieceLook& look = reading.look;
    if (look.drawing != px::PieceDrawing::Image && look.columns < 1) std::abort();
    if (reading.format != px::ArtFormat::XBin && look.columns > px::kMostColumns) std::abort();
    if (look.drawing == px::PieceDrawing::Cells) {
        px::ArtCanvas canvas;
        std::string note;
        px::ReadPieceCells(reading, data, size, canvas, note);
        fuzz::CheckCanvas(canvas);
        if (!canvas.font.empty() && canvas.font.size() < 256u * canvas.fontHeight) std::abort();
    }
    return 0;
}
