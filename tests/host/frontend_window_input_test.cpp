// The window's keys and pointer: SDL key events and typed characters as
// BIOS keys, the 4:3 picture in the window and points as mouse positions.
#include <gtest/gtest.h>

#include <array>

#include "host/common/typed_key.h"
#include "host/common/screen_layout.h"
#include "host/window/sdl_keys.h"
#include "platform/keyboard.h"

namespace {

// A key either gives its BIOS word here (scan code in the high byte, character in the low, so
// Ctrl-A is 0x1E01) or gives 0. Plain letters, Space and the keypad digits under Num Lock give 0
// because text input delivers them; a word here as well would enter them twice. Num Lock changes
// only the keypad: the separate Left and Delete keep their words with it on.
TEST(FrontendWindowInput, SdlKeysAsBiosKeys) {
    using namespace pc::key;
    struct Case {
        SDL_Keycode key;
        uint16_t modifiers;
        uint16_t bios;
    };
    const Case cases[] = {
        {SDLK_RETURN, KMOD_NONE, Enter},
        {SDLK_KP_ENTER, KMOD_NONE, Enter},
        {SDLK_ESCAPE, KMOD_NONE, Escape},
        {SDLK_BACKSPACE, KMOD_NONE, Backspace},
        {SDLK_TAB, KMOD_NONE, Tab},
        {SDLK_TAB, KMOD_LSHIFT, 0x0F00},
        {SDLK_UP, KMOD_NONE, Up},
        {SDLK_LEFT, KMOD_NUM, Left},
        {SDLK_PAGEDOWN, KMOD_NONE, PageDown},
        {SDLK_DELETE, KMOD_NUM, 0x5300},
        {SDLK_F1, KMOD_NONE, F1},
        {SDLK_F10, KMOD_NONE, 0x4400},
        {SDLK_F1, KMOD_RSHIFT, 0x5400},
        {SDLK_F2, KMOD_LCTRL, 0x5F00},
        {SDLK_F3, KMOD_LALT, 0x6A00},
        {SDLK_c, KMOD_LALT, Alt('C')},
        {SDLK_m, KMOD_LALT | KMOD_LSHIFT, Alt('M')},
        {SDLK_1, KMOD_LALT, 0x7800},
        {SDLK_0, KMOD_LALT, 0x8100},
        {SDLK_a, KMOD_LCTRL, 0x1E01},
        {SDLK_KP_8, KMOD_NONE, Up},
        {SDLK_KP_3, KMOD_NONE, PageDown},
        // Typed characters come as text input.
        {SDLK_KP_8, KMOD_NUM, 0},
        {SDLK_a, KMOD_NONE, 0},
        {SDLK_a, KMOD_LSHIFT, 0},
        {SDLK_SPACE, KMOD_NONE, 0},
        {SDLK_F11, KMOD_NONE, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::BiosKeyForSdlKey(c.key, c.modifiers), c.bios)
            << SDL_GetKeyName(c.key) << " with modifiers " << c.modifiers;
    }
    // F11 and Alt-Enter switch to full screen; Enter alone is the program's.
    EXPECT_TRUE(host::IsFullScreenKey(SDLK_F11, KMOD_NONE));
    EXPECT_TRUE(host::IsFullScreenKey(SDLK_RETURN, KMOD_LALT));
    // Either Alt and either Enter will do, although right Alt does not hold back typed text below.
    EXPECT_TRUE(host::IsFullScreenKey(SDLK_KP_ENTER, KMOD_RALT));
    EXPECT_FALSE(host::IsFullScreenKey(SDLK_RETURN, KMOD_NONE));
    EXPECT_FALSE(host::IsFullScreenKey(SDLK_RETURN, KMOD_LCTRL));
    EXPECT_FALSE(host::IsFullScreenKey(SDLK_F10, KMOD_LALT));
    EXPECT_TRUE(host::TextInputTakenByKey(KMOD_LALT));
    EXPECT_TRUE(host::TextInputTakenByKey(KMOD_RCTRL));
    // Shift and Num Lock only select which character is typed, so its text must still come
    // through.
    EXPECT_FALSE(host::TextInputTakenByKey(KMOD_LSHIFT | KMOD_NUM));
    // AltGr types characters on many layouts.
    EXPECT_FALSE(host::TextInputTakenByKey(KMOD_RALT));
}

// The low byte is the code page 437 character. ASCII characters also carry a scan code, so 'a' and
// 'A' share 0x1E and differ in 0x61 and 0x41; the accented letters and signs have a high byte of
// 0. A result of 0 means no key: the euro sign has no place in the code page, and control
// characters are refused.
TEST(FrontendWindowInput, TypedCharactersInCodePage437) {
    struct Case {
        char32_t typed;
        uint16_t key;
    };
    const Case cases[] = {
        {U'a', 0x1E61}, {U'A', 0x1E41}, {U' ', 0x3920}, {U'~', 0x297E},
        {U'é', 0x0082}, {U'Ä', 0x008E}, {U'ß', 0x00E1}, {U'½', 0x00AB}, {U'█', 0x00DB},
        {U'€', 0}, {U'☺', 0}, {U'\x7f', 0}, {U'\n', 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(host::KeyForTypedCharacter(c.typed), c.key) << static_cast<uint32_t>(c.typed);
    }
}

TEST(FrontendWindowInput, PictureKeepsFourByThreeCentred) {
    struct Case {
        int width;
        int height;
        host::PictureRect picture;
    };
    // At 1600 x 900 the height limits: 900 * 4 / 3 = 1200 wide, leaving 400, half on each side. At
    // 800 x 1000 the width limits: 600 high, 200 above. The one spare pixel of 641 halves to 0,
    // and a window without width gives an empty picture.
    const Case cases[] = {
        {960, 720, {0, 0, 960, 720}},
        {1600, 900, {200, 0, 1200, 900}},
        {800, 1000, {0, 200, 800, 600}},
        {641, 480, {0, 0, 640, 480}},
        {0, 480, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        const host::PictureRect p = host::FitPicture(c.width, c.height);
        EXPECT_EQ((std::array<int, 4>{p.x, p.y, p.width, p.height}),
                  (std::array<int, 4>{c.picture.x, c.picture.y, c.picture.width, c.picture.height}))
            << c.width << "x" << c.height;
    }
}

TEST(FrontendWindowInput, WindowPointsAsMousePositions) {
    // The picture at 200, 0, 1200 x 900.
    const host::PictureRect picture = host::FitPicture(1600, 900);
    struct Case {
        int x;
        int y;
        uint16_t mouseX;
        uint16_t mouseY;
    };
    // Positions run over 640 x 200 whatever the picture's size, rounded down: 215 is 15 into the
    // picture, 15 * 640 / 1200 = 8, and 36 * 200 / 900 = 8. Points in the borders or outside the
    // window are held to the nearest edge.
    const Case cases[] = {
        {200, 0, 0, 0},       {1399, 899, 639, 199}, {800, 450, 320, 100},
        {0, 450, 0, 100},     {1599, -5, 639, 0},    {215, 36, 8, 8},
    };
    for (const Case& c : cases) {
        uint16_t x = 0;
        uint16_t y = 0;
        host::WindowPointToMouse(picture, c.x, c.y, x, y);
        EXPECT_EQ(x, c.mouseX) << c.x << "," << c.y;
        EXPECT_EQ(y, c.mouseY) << c.x << "," << c.y;
    }
}

}  // namespace
