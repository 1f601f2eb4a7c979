// The window front-end: an SDL window showing the display as the VGA does
// (text in 9-dot cells, 720x400) in the 4:3 shape of a CRT (scaled
// sharply: nearest-neighbour to a whole multiple, then smoothly to the
// window), keys, mouse and speaker, real time.
//
// Drawn into the window's own pixels (host/window/sharp_scaler.h), only
// where the picture changed, at most at the display's refresh rate and in
// no more than about half of the time: when drawing is slow, pictures are
// left out, and the machine keeps its 70 Hz (platform/machine.h,
// DisplayNow). Blinking characters and the cursor blink at the VGA's
// rates. The system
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
#include "host/common/screen_layout.h"
#include "host/window/sharp_scaler.h"
#include "host/window/speaker_audio.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace host {

class WindowHost : public pc::Host {
public:
    // Whether $DISPLAY or $WAYLAND_DISPLAY names a display.
    static bool DisplayAvailable();
    // Shows why the program did not start in a message box of SDL's, for
    // someone who started it from a desktop and reads no standard error;
    // returns when it is closed. Nothing when SDL or the display is missing.
    static void ShowStartFailure(const std::string& title, const std::string& message);
    // Opens the window; nullptr with a message when SDL cannot.
    static std::unique_ptr<WindowHost> Open(ScriptPlayer& player, const std::string& title,
                                            std::string& error);
    ~WindowHost() override;

    void Idle() override;
    void Poll() override;
    void Present() override;
    void Tone(uint16_t hertz) override;
    // A stop signal ends the program in a long copy as at a look.
    void Busy() override;

private:
    explicit WindowHost(ScriptPlayer& player);
    bool Create(const std::string& title, std::string& error);

    void PumpEvents();
    void HandleEvent(const SDL_Event& event);
    void MoveMouse(int x, int y);
    void ToggleFullScreen();
    void DrawIfDue();
    void Draw();
    // The frame into the window: the part that changed since the last
    // picture, or all of it (with the bars) after a change of size.
    void Show(bool everything);

    TypeAhead typeAhead_;
    bool sdlLoaded_ = false;
    SDL_Window* window_ = nullptr;
    SharpScaler scaler_;
    PictureRect picture_;
    // The frame drawn last, and the one being drawn.
    std::unique_ptr<pc::Frame> shown_ = std::make_unique<pc::Frame>();
    std::unique_ptr<pc::Frame> frame_ = std::make_unique<pc::Frame>();
    // The whole window is drawn again (exposed, resized, a new frame size).
    bool redrawAll_ = true;
    // The shortest time between two pictures: the display's refresh.
    uint64_t refresh_us_ = 16'667;
    uint64_t drawCost_us_ = 0;
    // The picture's pixels for a window that has no 32-bit ones.
    std::vector<uint32_t> converted_;
    std::unique_ptr<SpeakerAudio> audio_;
    ScreenChanges changes_;
    bool pointerShown_ = false;
    uint64_t lastPump_us_ = 0;
    uint64_t lastDraw_us_ = 0;
};

}  // namespace host
