// The web page front-end: the program runs on the page's thread, compiled
// to WebAssembly, and draws into the page's canvas. The display as the
// window shows it (9-dot text cells, the 4:3 shape of a CRT, sharp: a whole
// multiple, then smoothed), keys and mouse as the window takes them, the
// speaker through Web Audio, real time from the browser's clock with the
// window's rules for idle calls and redraws.
//
// Waiting for input, sleeping and long stretches of work give the page its
// turn: the program is suspended (Asyncify) while the browser draws and
// delivers events, then resumed. (A worker would need shared memory to see
// keys while the machine blocks, and so cross-origin isolation headers that
// a plain static server does not send.) The page's own script (page/pembrix.js)
// queues the events and shows the frames; the page may stop the program
// (to start another), which ends it with status 130.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/common/real_time.h"
#include "host/common/screen_signature.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace host {

// The browser's clock as the machine's real time; a sleep gives the page
// its turn.
class BrowserClock : public pc::RealClock {
public:
    void Restart() override;
    uint64_t Now() override;
    void SleepUntil(uint64_t microseconds) override;

private:
    double start_ms_ = 0;
};

class WebHost : public pc::Host {
public:
    // The page's title names the program ("Pembrix").
    WebHost(ScriptPlayer& player, const std::string& title);
    // Shows the screen as the program left it.
    ~WebHost() override;

    void Idle() override;
    void Poll() override;
    void Present() override;
    void Tone(uint16_t hertz) override;

private:
    void PumpEvents();
    void MoveMouse(int x, int y, int width, int height);
    void DrawIfDue();
    void Draw();
    void Show(bool blinkPhaseOn, bool cursorPhaseOn);
    // Hands the page its turn when the program has kept it long enough.
    void YieldIfDue();

    TypeAhead typeAhead_;
    BrowserClock clock_;
    std::unique_ptr<pc::Frame> frame_ = std::make_unique<pc::Frame>();
    std::vector<uint8_t> rgba_;
    ScreenChanges changes_;
    bool pointerShown_ = false;
    uint64_t lastPump_us_ = 0;
    uint64_t lastDraw_us_ = 0;
    uint64_t lastYield_us_ = 0;
};

}  // namespace host
