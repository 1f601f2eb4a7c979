// The web page's keys: the browser's key events give the BIOS keys that the
// window gives for the same keys, and the characters they type.
#include <gtest/gtest.h>

#include <string>

#include "host/common/pc_keys.h"
#include "host/web/dom_keys.h"
#include "host/window/sdl_keys.h"

namespace {

host::KeyModifiers ModifiersOf(uint16_t sdl) {
    host::KeyModifiers held;
    held.leftAlt = (sdl & KMOD_LALT) != 0;
    held.ctrl = (sdl & KMOD_CTRL) != 0;
    held.shift = (sdl & KMOD_SHIFT) != 0;
    held.numLock = (sdl & KMOD_NUM) != 0;
    return held;
}

TEST(FrontendWebInput, BrowserKeysAsTheWindowsKeys) {
    struct Case {
        std::string code;  // KeyboardEvent.code
        std::string key;   // KeyboardEvent.key
        SDL_Keycode sdl;   // the same key as SDL names it
        uint16_t modifiers;
    };
    const Case cases[] = {
        {"Enter", "Enter", SDLK_RETURN, KMOD_NONE},
        {"NumpadEnter", "Enter", SDLK_KP_ENTER, KMOD_NONE},
        {"Escape", "Escape", SDLK_ESCAPE, KMOD_NONE},
        {"Backspace", "Backspace", SDLK_BACKSPACE, KMOD_NONE},
        {"Tab", "Tab", SDLK_TAB, KMOD_NONE},
        {"Tab", "Tab", SDLK_TAB, KMOD_LSHIFT},
        {"ArrowUp", "ArrowUp", SDLK_UP, KMOD_NONE},
        {"ArrowLeft", "ArrowLeft", SDLK_LEFT, KMOD_NUM},
        {"PageDown", "PageDown", SDLK_PAGEDOWN, KMOD_NONE},
        {"Insert", "Insert", SDLK_INSERT, KMOD_NONE},
        {"Delete", "Delete", SDLK_DELETE, KMOD_NUM},
        {"F1", "F1", SDLK_F1, KMOD_NONE},
        {"F10", "F10", SDLK_F10, KMOD_NONE},
        {"F1", "F1", SDLK_F1, KMOD_RSHIFT},
        {"F2", "F2", SDLK_F2, KMOD_LCTRL},
        {"F3", "F3", SDLK_F3, KMOD_LALT},
        {"F11", "F11", SDLK_F11, KMOD_NONE},
        {"KeyC", "c", SDLK_c, KMOD_LALT},
        {"KeyM", "M", SDLK_m, KMOD_LALT | KMOD_LSHIFT},
        {"KeyA", "a", SDLK_a, KMOD_LCTRL},
        {"KeyA", "a", SDLK_a, KMOD_NONE},
        {"KeyA", "A", SDLK_a, KMOD_LSHIFT},
        // AZERTY: the key in QWERTY's Q place is A, for SDL and here.
        {"KeyQ", "a", SDLK_a, KMOD_LALT},
        // Alt may make the key type something else: its place decides.
        {"KeyX", "\xe2\x89\x88", SDLK_x, KMOD_LALT},
        {"Digit1", "1", SDLK_1, KMOD_LALT},
        {"Digit0", "0", SDLK_0, KMOD_LALT},
        {"Digit5", "5", SDLK_5, KMOD_NONE},
        {"Numpad8", "ArrowUp", SDLK_KP_8, KMOD_NONE},
        {"Numpad8", "8", SDLK_KP_8, KMOD_NUM},
        {"Numpad3", "PageDown", SDLK_KP_3, KMOD_NONE},
        {"Numpad0", "Insert", SDLK_KP_0, KMOD_NONE},
        {"NumpadDecimal", "Delete", SDLK_KP_PERIOD, KMOD_NONE},
        {"NumpadDecimal", ".", SDLK_KP_PERIOD, KMOD_NUM},
        {"Space", " ", SDLK_SPACE, KMOD_NONE},
    };
    for (const Case& c : cases) {
        const uint16_t window = host::BiosKeyForSdlKey(c.sdl, c.modifiers);
        EXPECT_EQ(host::BiosKeyFor(host::PressedKeyForDomKey(c.code, c.key), ModifiersOf(c.modifiers)), window)
            << c.code << " \"" << c.key << "\" with modifiers " << c.modifiers;
        EXPECT_EQ(host::TypedTextTakenByKey(ModifiersOf(c.modifiers)), host::TextInputTakenByKey(c.modifiers))
            << c.modifiers;
    }
    // A few of them, to see that the table does translate.
    EXPECT_EQ(host::BiosKeyFor(host::PressedKeyForDomKey("KeyQ", "a"), {.leftAlt = true}), 0x1E00);
    EXPECT_EQ(host::BiosKeyFor(host::PressedKeyForDomKey("Numpad8", "ArrowUp"), {}), 0x4800);
    EXPECT_EQ(host::BiosKeyFor(host::PressedKeyForDomKey("Numpad8", "8"), {.numLock = true}), 0);
}

TEST(FrontendWebInput, TheCharacterAKeyTypes) {
    struct Case {
        std::string key;
        char32_t typed;
    };
    const Case cases[] = {
        {"a", U'a'}, {"A", U'A'}, {" ", U' '}, {"\xc3\xa9", U'é'}, {"\xe2\x82\xac", U'€'},
        {"Enter", 0}, {"Dead", 0}, {"ArrowUp", 0}, {"", 0}, {"\xff", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::TypedCharacterOfDomKey(c.key), c.typed) << c.key;
    }
}

}  // namespace
