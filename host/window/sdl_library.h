// SDL as the window front-end uses it, loaded when a window is first wanted
// instead of when the program starts: the library and the fifty others it
// brings cost a few milliseconds at every start, the headless and the
// terminal runs included, which never open a window.
//
// The files that call SDL include sdl_calls.h after their other includes;
// it points every SDL function they call at the loaded library.
#pragma once

#include <SDL.h>

#include <string>

namespace host {

#define PEMBRIX_SDL_FUNCTIONS(X) \
    X(SDL_CloseAudioDevice) \
    X(SDL_ConvertPixels) \
    X(SDL_CreateWindow) \
    X(SDL_DestroyWindow) \
    X(SDL_FillRect) \
    X(SDL_GetCurrentVideoDriver) \
    X(SDL_GetError) \
    X(SDL_GetModState) \
    X(SDL_GetMouseState) \
    X(SDL_GetWindowDisplayMode) \
    X(SDL_GetWindowFlags) \
    X(SDL_GetWindowSize) \
    X(SDL_GetWindowSurface) \
    X(SDL_Init) \
    X(SDL_InitSubSystem) \
    X(SDL_LockSurface) \
    X(SDL_MapRGB) \
    X(SDL_OpenAudioDevice) \
    X(SDL_PauseAudioDevice) \
    X(SDL_PollEvent) \
    X(SDL_Quit) \
    X(SDL_QuitSubSystem) \
    X(SDL_SetHint) \
    X(SDL_SetWindowFullscreen) \
    X(SDL_ShowCursor) \
    X(SDL_ShowSimpleMessageBox) \
    X(SDL_StartTextInput) \
    X(SDL_UnlockSurface) \
    X(SDL_UpdateWindowSurface) \
    X(SDL_UpdateWindowSurfaceRects) \
    X(SDL_WaitEventTimeout)

struct SdlLibrary {
#define PEMBRIX_SDL_POINTER(name) decltype(&::name) name = nullptr;
    PEMBRIX_SDL_FUNCTIONS(PEMBRIX_SDL_POINTER)
#undef PEMBRIX_SDL_POINTER
};

// Loads the SDL library once; false with a message when it or one of its
// functions is missing (then no window opens).
bool LoadSdl(std::string& error);
// The loaded functions; only after LoadSdl returned true.
const SdlLibrary& Sdl();

}  // namespace host
