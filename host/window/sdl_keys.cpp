#include "host/window/sdl_keys.h"

#include <array>

#include "platform/keyboard.h"

namespace host {
namespace {

struct NamedKey {
    SDL_Keycode sdl;
    uint16_t bios;
};

constexpr uint16_t kInsert = 0x5200;
constexpr uint16_t kDelete = 0x5300;

constexpr std::array<NamedKey, 13> kNamedKeys = {{
    {SDLK_RETURN, pc::key::Enter},
    {SDLK_KP_ENTER, pc::key::Enter},
    {SDLK_ESCAPE, pc::key::Escape},
    {SDLK_BACKSPACE, pc::key::Backspace},
    {SDLK_UP, pc::key::Up},
    {SDLK_DOWN, pc::key::Down},
    {SDLK_LEFT, pc::key::Left},
    {SDLK_RIGHT, pc::key::Right},
    {SDLK_HOME, pc::key::Home},
    {SDLK_END, pc::key::End},
    {SDLK_PAGEUP, pc::key::PageUp},
    {SDLK_PAGEDOWN, pc::key::PageDown},
    {SDLK_INSERT, kInsert},
}};

// The number pad without Num Lock.
constexpr std::array<NamedKey, 11> kPadKeys = {{
    {SDLK_KP_8, pc::key::Up},
    {SDLK_KP_2, pc::key::Down},
    {SDLK_KP_4, pc::key::Left},
    {SDLK_KP_6, pc::key::Right},
    {SDLK_KP_7, pc::key::Home},
    {SDLK_KP_1, pc::key::End},
    {SDLK_KP_9, pc::key::PageUp},
    {SDLK_KP_3, pc::key::PageDown},
    {SDLK_KP_0, kInsert},
    {SDLK_KP_PERIOD, kDelete},
    {SDLK_DELETE, kDelete},
}};

// Scan codes of F1 alone, with Shift, with Ctrl and with Alt.
constexpr uint8_t kF1Plain = 0x3B;
constexpr uint8_t kF1Shift = 0x54;
constexpr uint8_t kF1Ctrl = 0x5E;
constexpr uint8_t kF1Alt = 0x68;

bool AltHeld(uint16_t modifiers) { return (modifiers & KMOD_LALT) != 0; }
bool CtrlHeld(uint16_t modifiers) { return (modifiers & KMOD_CTRL) != 0; }
bool ShiftHeld(uint16_t modifiers) { return (modifiers & KMOD_SHIFT) != 0; }

uint16_t FunctionKey(int n, uint16_t modifiers) {
    uint8_t first = kF1Plain;
    if (AltHeld(modifiers)) first = kF1Alt;
    else if (CtrlHeld(modifiers)) first = kF1Ctrl;
    else if (ShiftHeld(modifiers)) first = kF1Shift;
    return static_cast<uint16_t>((first + n - 1) << 8);
}

}  // namespace

uint16_t BiosKeyForSdlKey(SDL_Keycode key, uint16_t modifiers) {
    for (const NamedKey& named : kNamedKeys) {
        if (named.sdl == key) return named.bios;
    }
    if (key == SDLK_TAB) return ShiftHeld(modifiers) ? 0x0F00 : pc::key::Tab;
    if (key >= SDLK_F1 && key <= SDLK_F10) return FunctionKey(static_cast<int>(key - SDLK_F1) + 1, modifiers);
    const bool numLock = (modifiers & KMOD_NUM) != 0;
    for (const NamedKey& pad : kPadKeys) {
        if (pad.sdl == key && (!numLock || key == SDLK_DELETE)) return pad.bios;
    }
    if (key >= SDLK_a && key <= SDLK_z) {
        const char letter = static_cast<char>(key);
        if (AltHeld(modifiers)) return pc::key::Alt(letter);
        if (CtrlHeld(modifiers)) return pc::key::Character(static_cast<uint8_t>(letter - 'a' + 1));
    }
    if (AltHeld(modifiers)) {
        if (key >= SDLK_1 && key <= SDLK_9) return static_cast<uint16_t>((0x78 + key - SDLK_1) << 8);
        if (key == SDLK_0) return 0x8100;
    }
    return 0;
}

bool TextInputTakenByKey(uint16_t modifiers) { return AltHeld(modifiers) || CtrlHeld(modifiers); }

bool IsFullScreenKey(SDL_Keycode key, uint16_t modifiers) {
    if (key == SDLK_F11) return true;
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

}  // namespace host
