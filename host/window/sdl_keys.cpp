/*
 * Turns SDL key codes and modifier bits into the PressedKey and KeyModifiers that the shared key
 * functions take. Key events and text input read the modifiers through the same ModifiersOf. The
 * full-screen test stands apart and looks at SDL's values directly.
 */
#include "host/window/sdl_keys.h"

#include <array>

#include "host/common/pc_keys.h"

namespace host {
namespace {

struct SdlKey {
    SDL_Keycode sdl;
    PcKey key;
};

// The size is fixed at 36: an entry more does not compile until it is raised, and a size too large
// leaves zeroed entries that would match key code 0.
constexpr std::array<SdlKey, 36> kSdlKeys = {{
    {SDLK_RETURN, PcKey::Enter},     {SDLK_KP_ENTER, PcKey::PadEnter},
    {SDLK_ESCAPE, PcKey::Escape},    {SDLK_BACKSPACE, PcKey::Backspace},
    {SDLK_TAB, PcKey::Tab},          {SDLK_UP, PcKey::Up},
    {SDLK_DOWN, PcKey::Down},        {SDLK_LEFT, PcKey::Left},
    {SDLK_RIGHT, PcKey::Right},      {SDLK_HOME, PcKey::Home},
    {SDLK_END, PcKey::End},          {SDLK_PAGEUP, PcKey::PageUp},
    {SDLK_PAGEDOWN, PcKey::PageDown}, {SDLK_INSERT, PcKey::Insert},
    {SDLK_DELETE, PcKey::Delete},    {SDLK_KP_0, PcKey::Pad0},
    {SDLK_KP_1, PcKey::Pad1},        {SDLK_KP_2, PcKey::Pad2},
    {SDLK_KP_3, PcKey::Pad3},        {SDLK_KP_4, PcKey::Pad4},
    {SDLK_KP_5, PcKey::Pad5},        {SDLK_KP_6, PcKey::Pad6},
    {SDLK_KP_7, PcKey::Pad7},        {SDLK_KP_8, PcKey::Pad8},
    {SDLK_KP_9, PcKey::Pad9},        {SDLK_KP_PERIOD, PcKey::PadPeriod},
    {SDLK_F1, PcKey::F1},            {SDLK_F2, PcKey::F2},
    {SDLK_F3, PcKey::F3},            {SDLK_F4, PcKey::F4},
    {SDLK_F5, PcKey::F5},            {SDLK_F6, PcKey::F6},
    {SDLK_F7, PcKey::F7},            {SDLK_F8, PcKey::F8},
    {SDLK_F9, PcKey::F9},            {SDLK_F10, PcKey::F10},
}};

PressedKey PressedKeyOf(SDL_Keycode key) {
    // SDL's codes for letters and digits are their ASCII values, letters in lower case even with
    // Shift held, so the cast gives the character.
    if (key >= SDLK_a && key <= SDLK_z) return {PcKey::Letter, static_cast<char>(key)};
    if (key >= SDLK_0 && key <= SDLK_9) return {PcKey::Digit, static_cast<char>(key)};
    for (const SdlKey& named : kSdlKeys) {
        if (named.sdl == key) return {named.key, 0};
    }
    return {};
}

KeyModifiers ModifiersOf(uint16_t modifiers) {
    KeyModifiers held;
    // Only the left Alt counts here, while Ctrl and Shift count on either side.
    held.leftAlt = (modifiers & KMOD_LALT) != 0;
    held.ctrl = (modifiers & KMOD_CTRL) != 0;
    held.shift = (modifiers & KMOD_SHIFT) != 0;
    held.numLock = (modifiers & KMOD_NUM) != 0;
    return held;
}

}  // namespace

uint16_t BiosKeyForSdlKey(SDL_Keycode key, uint16_t modifiers) {
    return BiosKeyFor(PressedKeyOf(key), ModifiersOf(modifiers));
}

bool TextInputTakenByKey(uint16_t modifiers) { return TypedTextTakenByKey(ModifiersOf(modifiers)); }

bool IsFullScreenKey(SDL_Keycode key, uint16_t modifiers) {
    if (key == SDLK_F11) return true;
    // KMOD_ALT covers both Alt keys, unlike ModifiersOf.
    return (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (modifiers & KMOD_ALT) != 0;
}

}  // namespace host
