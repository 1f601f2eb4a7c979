// The web page front-end: the program runs on the page's thread, compiled
// to WebAssembly, and draws into the page's canvas. The display as the
// window shows it (9-dot text cells, the 4:3 shape of a CRT, sharp: a whole
// multiple, then smoothed), keys and mouse as the window takes them, the
// speaker through Web Audio, real time from the browser's clock.
//
// Waiting for input, sleeping and long stretches of work give the page its
// turn: the program is suspended (Asyncify) while the browser draws and
// delivers events, then resumed. A browser's timer wakes late and a turn
// costs time, so the machine's clock may fall a little behind the browser's
// and then runs the following waits without sleeping until it has caught
// up: a program paced by the retrace gets 70 frames a second; the canvas
// skips pictures, the machine none. While the program only waits for a key
// the page sleeps until the next thing the screen shows changes (a blink
// edge, the minute of the clock) or an event; while the tab is hidden
// nothing is drawn and blinking wakes nothing. (A worker would need shared memory to see
// keys while the machine blocks, and so cross-origin isolation headers that
// a plain static server does not send.) The page's own script (page/pembrix.js)
// queues the events and shows the frames; the page may stop the program
// (to start another), which ends it with status 130.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/common/real_time.h"
#include "host/common/screen_signature.h"
#include "platform/machine.h"
#include "platform/video.h"

namespace host {

// The machine's real time on the browser's clock. It moves on with the
// program's waits, which sleep when it would pass the browser's clock, and
// with the browser's clock when it has fallen behind by more than a tenth
// of a second (the time the program takes between its waits, the page's
// drawing and a timer that wakes late are made up by later waits that do
// not sleep). A sleep gives the page its turn.
class BrowserClock : public pc::RealClock {
public:
    // Called before the page is given a turn to sleep (to show the screen).
    explicit BrowserClock(std::function<void()> beforeSleep) : beforeSleep_(std::move(beforeSleep)) {}
    void Restart() override;
    uint64_t Now() override;
    void SleepUntil(uint64_t microseconds) override;
    // The browser's own time since Restart.
    uint64_t BrowserNow() const;
    // The machine's clock jumps to the browser's (a wait for input ends
    // what the machine was behind).
    void CatchUp();

private:
    std::function<void()> beforeSleep_;
    double start_ms_ = 0;
    uint64_t machine_us_ = 0;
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
    // When an idle call that waits for input wakes at the latest.
    uint64_t IdleWakeTime(uint64_t now);
    void Show(bool blinkPhaseOn, bool cursorPhaseOn);
    // Hands the page its turn when the program has kept it long enough.
    void YieldIfDue();

    TypeAhead typeAhead_;
    BrowserClock clock_{[this] { DrawIfDue(); }};
    std::unique_ptr<pc::Frame> frame_ = std::make_unique<pc::Frame>();
    std::vector<uint8_t> rgba_;
    // The text last given to the page's text layer.
    std::string shownText_;
    ScreenChanges changes_;
    bool pointerShown_ = false;
    uint64_t lastPump_us_ = 0;
    uint64_t lastDraw_us_ = 0;
    uint64_t lastYield_us_ = 0;
};

}  // namespace host
