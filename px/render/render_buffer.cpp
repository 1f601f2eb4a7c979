// The cell writer: cells into the render window, the text screen and the
// preview accounting; line feeds and wraps that scroll the window; the
// per-character pacing of the emulated line speed.
#include "px/render/render_buffer.h"

#include <algorithm>
#include <cstring>

#include "px/core/state.h"
#include "px/render/render_seam.h"
#include "px/sys/services.h"

namespace px {

RenderSeamTable RenderSeam;
std::array<uint8_t, kRowBytes> FinishedLine{};
std::array<uint8_t, kRenderBufferBytes> RenderBuffer{};
uint16_t RenderPos = 0;
uint8_t RenderAttribute = kPlainAttribute;
std::array<std::array<uint32_t, 3>, 256> ShadeUsage{};
std::array<std::array<uint8_t, 3>, 256> ShadeColour{};
uint8_t NextShadeRegister = 16;
bool CountRedraws = false;
uint32_t RedrawnCells = 0;

namespace {

struct PacingStep {
    uint16_t speed;
    uint32_t waitMicroseconds;
};
constexpr std::array<PacingStep, 4> kPacing{{
    {14400, 694},
    {9600, 1041},
    {2400, 4166},
    {1200, 8333},
}};

uint32_t PacingWait(uint16_t speed) {
    for (const PacingStep& step : kPacing) {
        if (step.speed == speed) return step.waitMicroseconds;
    }
    return 0;
}

void FillCells(uint8_t* target, uint16_t cells) {
    for (uint16_t i = 0; i < cells; ++i) {
        target[2 * i] = ' ';
        target[2 * i + 1] = kPlainAttribute;
    }
}

}  // namespace

void CountRedrawn(uint16_t pos, const uint8_t* chars, std::size_t count, uint8_t attribute) {
    const uint8_t* cell = RenderBuffer.data() + pos;
    for (std::size_t k = 0; k < count; ++k, cell += 2) {
        const bool blank = cell[0] == ' ' && cell[1] == kPlainAttribute;
        if (!blank && (cell[0] != chars[k] || cell[1] != attribute)) ++RedrawnCells;
    }
}

void CountRedrawnFill(uint16_t pos, uint8_t c, std::size_t count, uint8_t attribute) {
    const uint8_t* cell = RenderBuffer.data() + pos;
    for (std::size_t k = 0; k < count; ++k, cell += 2) {
        const bool blank = cell[0] == ' ' && cell[1] == kPlainAttribute;
        if (!blank && (cell[0] != c || cell[1] != attribute)) ++RedrawnCells;
    }
}

void CountShade(uint8_t c, uint8_t attribute) {
    uint32_t& usage = ShadeUsage[attribute][c - kFirstShade];
    ++usage;
    if (usage != 1) return;
    // The first meeting of this attribute and shade takes a DAC register of
    // its own; once all are taken the pair shows its plain foreground.
    uint8_t& colour = ShadeColour[attribute][c - kFirstShade];
    if (NextShadeRegister != 0) {
        RenderSeam.NewShade(NextShadeRegister, attribute, c);
        colour = static_cast<uint8_t>(NextShadeRegister - 1);
    } else {
        colour = attribute & 0x0F;
    }
}

void ResetShadeTables() {
    NextShadeRegister = 16;
    for (auto& usage : ShadeUsage) usage.fill(0);
    for (auto& colour : ShadeColour) colour.fill(0);
}

uint8_t* AttrStore() { return ViewerBlock; }

void ClearRenderWindow() {
    FillCells(RenderBuffer.data(), kRenderBufferBytes / 2);
    std::memset(AttrStore(), kPlainAttribute, kAttrStoreBytes);
}

void ResetRenderState() {
    RenderAttribute = kPlainAttribute;
    RenderPos = 0;
    TopLine = 1;
    RedrawnCells = 0;
    ResetShadeTables();
    ClearRenderWindow();
}

// The settings and the position are read once into locals: each byte
// stored would otherwise make the compiler read them all again.
void PutChar(uint8_t c) {
    const uint16_t displayMode = Settings.DisplayMode;
    const bool textMode = mode::IsText(displayMode);
    const bool scrollbackOn = Settings.ScrollbackOn;
    const uint8_t attribute = RenderAttribute;
    const uint8_t shown = (textMode && Settings.AsciiOn) ? kPlainAttribute : attribute;
    const uint16_t pos = RenderPos;
    if (CountRedraws) CountRedrawn(pos, &c, 1, shown);
    RenderBuffer[pos] = c;
    RenderBuffer[pos + 1] = shown;
    AttrStore()[pos / 2] = attribute;
    if (textMode && !scrollbackOn) {
        uint8_t* screen = TextScreen();
        screen[pos] = c;
        screen[pos + 1] = shown;
    } else if (mode::IsPreview(displayMode)) {
        if (IsShade(c)) CountShade(c, attribute);
        if (!scrollbackOn) RenderSeam.PreviewCell(c, attribute, pos);
    }
    const auto next = static_cast<uint16_t>(pos + 2);
    RenderPos = next;
    if (next % kRowBytes == 0) NewLine(true);
    if (!scrollbackOn) {
        const uint32_t wait = PacingWait(Settings.Speed);
        if (wait != 0) WaitMicroseconds(wait);
    }
}

// In text mode with scrollback on a character goes to the render window
// and the attribute store alone, so a run is stored a row at a time; any
// other way it goes character by character.
void PutChars(std::span<const uint8_t> chars) {
    const uint16_t displayMode = Settings.DisplayMode;
    if (!mode::IsText(displayMode) || mode::IsPreview(displayMode) || !Settings.ScrollbackOn) {
        for (uint8_t c : chars) PutChar(c);
        return;
    }
    const uint8_t attribute = RenderAttribute;
    const uint8_t shown = Settings.AsciiOn ? kPlainAttribute : attribute;
    uint8_t* store = AttrStore();
    std::size_t done = 0;
    while (done < chars.size()) {
        const uint16_t pos = RenderPos;
        const std::size_t room = (kRowBytes - pos % kRowBytes) / 2;
        const std::size_t count = std::min(room, chars.size() - done);
        uint8_t* cell = RenderBuffer.data() + pos;
        uint8_t* stored = store + pos / 2;
        if (CountRedraws) CountRedrawn(pos, chars.data() + done, count, shown);
        for (std::size_t k = 0; k < count; ++k) {
            cell[2 * k] = chars[done + k];
            cell[2 * k + 1] = shown;
            stored[k] = attribute;
        }
        done += count;
        RenderPos = static_cast<uint16_t>(pos + 2 * count);
        if (count == room) NewLine(true);
    }
}

// A direct render (scrollback off) keeps no lines and is not limited.
bool PictureFull() { return Settings.ScrollbackOn && TopLine > kMaxPictureLines; }

void NewLine(bool wrap) {
    if (!wrap) {
        const uint16_t next = static_cast<uint16_t>(RenderPos + kRowBytes);
        RenderPos = static_cast<uint16_t>(next - next % kRowBytes);
    }
    if (RenderPos <= ScreenLastOffset) return;
    RenderPos = static_cast<uint16_t>(RenderPos - kRowBytes);

    const uint16_t windowCells = static_cast<uint16_t>(ScreenLines * kRowCells);
    if (Settings.ScrollbackOn) std::memcpy(FinishedLine.data(), RenderBuffer.data(), kRowBytes);
    if (mode::IsText(Settings.DisplayMode) && Settings.AsciiOn) {
        uint8_t* store = AttrStore();
        if (Settings.ScrollbackOn) {
            for (uint16_t k = 0; k < kRowCells; ++k) FinishedLine[2 * k + 1] = store[k];
        }
        std::memmove(store, store + kRowCells, windowCells - kRowCells);
        std::memset(store + windowCells - kRowCells, kPlainAttribute, kRowCells);
    }
    if (Settings.ScrollbackOn) {
        // Lines past the longest picture are dropped; the renderer stops soon after.
        if (!PictureFull()) {
            RenderSeam.FinishedLine(FinishedLine.data());
            TopLine = static_cast<uint16_t>(TopLine + 1);
        }
        std::memmove(RenderBuffer.data(), RenderBuffer.data() + kRowBytes,
                     ScreenLastOffset - (kRowBytes - 1));
        FillCells(RenderBuffer.data() + (ScreenLines - 1) * kRowBytes, kRowCells);
    } else {
        RenderSeam.WindowScrolled();
    }
}

}  // namespace px
