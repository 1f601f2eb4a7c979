// The window front-end: an SDL window showing the display as the VGA does
// (text in 9-dot cells, 720x400) in the 4:3 shape of a CRT (scaled
// sharply: nearest-neighbour to a whole multiple, then smoothly to the
// window), keys, mouse and speaker, real time.
//
// Redrawn when the display changed and at most about 90 times a second;
// blinking characters and the cursor blink at the VGA's rates. The system
// pointer is shown over the window while the program shows the mouse
// pointer. F11 and Alt-Enter switch to full screen and back. Closing the
// window ends the program with status 130.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/common/real_time.h"
#include "host/common/screen_signature.h"
#include "host/window/screen_layout.h"
#include "host/window/speaker_audio.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace host {

class WindowHost : public pc::Host {
public:
    // Whether $DISPLAY or $WAYLAND_DISPLAY names a display.
    static bool DisplayAvailable();
    // Opens the window; nullptr with a message when SDL cannot.
    static std::unique_ptr<WindowHost> Open(ScriptPlayer& player, const std::string& title,
                                            std::string& error);
    ~WindowHost() override;

    void Idle() override;
    void Poll() override;
    void Present() override;
    void Tone(uint16_t hertz) override;

private:
    explicit WindowHost(ScriptPlayer& player);
    bool Create(const std::string& title, std::string& error);

    void PumpEvents();
    void HandleEvent(const SDL_Event& event);
    void MoveMouse(int x, int y);
    void ToggleFullScreen();
    void DrawIfDue();
    void Draw();
    // The frame as it is into the window.
    void Show();

    TypeAhead typeAhead_;
    bool sdlLoaded_ = false;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* frameTexture_ = nullptr;
    // The frame at a whole multiple of its size, smoothed down to the window.
    SDL_Texture* scaledTexture_ = nullptr;
    int scaledWidth_ = 0;
    int scaledHeight_ = 0;
    std::unique_ptr<pc::Frame> frame_ = std::make_unique<pc::Frame>();
    std::unique_ptr<SpeakerAudio> audio_;
    ScreenChanges changes_;
    bool pointerShown_ = false;
    uint64_t lastPump_us_ = 0;
    uint64_t lastDraw_us_ = 0;
};

}  // namespace host
