// Every SDL function the window front-end calls, through the library loaded
// by LoadSdl (sdl_library.h). Included last, after SDL's own headers, in the
// files that call SDL.
#pragma once

#include "host/window/sdl_library.h"

// Each name stands for the matching pointer in the struct Sdl() returns, so LoadSdl must have
// returned true before any such call runs. A macro's own name is not expanded again inside its
// replacement, which is why the member after the dot keeps its name. SDL's headers have to come
// first: read after these lines, their declarations would be rewritten too and would not compile.
// A further function needs an entry in PEMBRIX_SDL_FUNCTIONS and a line here; without the entry
// the member does not exist, and without the line the call goes past the loaded library.
#define SDL_CloseAudioDevice (::host::Sdl().SDL_CloseAudioDevice)
#define SDL_ConvertPixels (::host::Sdl().SDL_ConvertPixels)
#define SDL_CreateWindow (::host::Sdl().SDL_CreateWindow)
#define SDL_DestroyWindow (::host::Sdl().SDL_DestroyWindow)
#define SDL_FillRect (::host::Sdl().SDL_FillRect)
#define SDL_GetCurrentVideoDriver (::host::Sdl().SDL_GetCurrentVideoDriver)
#define SDL_GetError (::host::Sdl().SDL_GetError)
#define SDL_GetModState (::host::Sdl().SDL_GetModState)
#define SDL_GetMouseState (::host::Sdl().SDL_GetMouseState)
#define SDL_GetWindowDisplayMode (::host::Sdl().SDL_GetWindowDisplayMode)
#define SDL_GetWindowFlags (::host::Sdl().SDL_GetWindowFlags)
#define SDL_GetWindowSize (::host::Sdl().SDL_GetWindowSize)
#define SDL_GetWindowSurface (::host::Sdl().SDL_GetWindowSurface)
#define SDL_Init (::host::Sdl().SDL_Init)
#define SDL_InitSubSystem (::host::Sdl().SDL_InitSubSystem)
#define SDL_LockSurface (::host::Sdl().SDL_LockSurface)
#define SDL_MapRGB (::host::Sdl().SDL_MapRGB)
#define SDL_OpenAudioDevice (::host::Sdl().SDL_OpenAudioDevice)
#define SDL_PauseAudioDevice (::host::Sdl().SDL_PauseAudioDevice)
#define SDL_PollEvent (::host::Sdl().SDL_PollEvent)
#define SDL_Quit (::host::Sdl().SDL_Quit)
#define SDL_QuitSubSystem (::host::Sdl().SDL_QuitSubSystem)
#define SDL_SetHint (::host::Sdl().SDL_SetHint)
#define SDL_SetWindowFullscreen (::host::Sdl().SDL_SetWindowFullscreen)
#define SDL_ShowCursor (::host::Sdl().SDL_ShowCursor)
#define SDL_ShowSimpleMessageBox (::host::Sdl().SDL_ShowSimpleMessageBox)
#define SDL_StartTextInput (::host::Sdl().SDL_StartTextInput)
#define SDL_UnlockSurface (::host::Sdl().SDL_UnlockSurface)
#define SDL_UpdateWindowSurface (::host::Sdl().SDL_UpdateWindowSurface)
#define SDL_UpdateWindowSurfaceRects (::host::Sdl().SDL_UpdateWindowSurfaceRects)
#define SDL_WaitEventTimeout (::host::Sdl().SDL_WaitEventTimeout)
