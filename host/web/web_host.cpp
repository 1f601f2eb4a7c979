#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

#include "host/common/dumps.h"
#include "host/common/options.h"
#include "host/common/pc_keys.h"
#include "host/common/screen_signature.h"
#include "host/common/typed_key.h"
#include "host/web/dom_keys.h"
#include "host/common/screen_layout.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
#include "platform/video.h"

// The page's side (page/pembrix.js): Module.pembrixPage.
EM_JS(int, web_next_event, (int32_t* numbers, char* code, char* key, int textSize), {
    const event = Module.pembrixPage.takeEvent();
    if (!event) return 0;
    for (let i = 0; i < 6; ++i) HEAP32[(numbers >> 2) + i] = event.numbers[i] | 0;
    stringToUTF8(event.code || "", code, textSize);
    stringToUTF8(event.key || "", key, textSize);
    return event.type;
});
EM_JS(void, web_output_size, (int32_t* size), {
    const [width, height] = Module.pembrixPage.outputSize();
    HEAP32[size >> 2] = width;
    HEAP32[(size >> 2) + 1] = height;
});
EM_JS(void, web_show_frame, (const uint8_t* rgba, int width, int height, int x, int y, int pictureWidth,
                             int pictureHeight), {
    Module.pembrixPage.showFrame(new Uint8ClampedArray(HEAPU8.buffer, rgba, width * height * 4), width, height,
                                 x, y, pictureWidth, pictureHeight);
});
// The screen's text rows as the .txt dump has them (UTF-8, a row a line);
// empty in a graphics mode.
EM_JS(void, web_show_text, (const char* text), { Module.pembrixPage.showText(UTF8ToString(text)); });
EM_JS(void, web_show_pointer, (int shown), { Module.pembrixPage.showPointer(shown != 0); });
EM_JS(void, web_tone, (int hertz), { Module.pembrixPage.tone(hertz); });
EM_JS(void, web_set_title, (const char* title), { Module.pembrixPage.setTitle(UTF8ToString(title)); });
EM_JS(int, web_page_hidden, (), { return Module.pembrixPage.hidden() ? 1 : 0; });
// A sleep of the given milliseconds that the page's next event ends sooner.
EM_ASYNC_JS(void, web_wait, (int milliseconds), {
    await Module.pembrixPage.waitForEvent(milliseconds);
});
// A sleep of the given milliseconds.
EM_ASYNC_JS(void, web_sleep, (int milliseconds), {
    await Module.pembrixPage.sleep(milliseconds);
});
// A turn for the page without a timer's delay: a message to ourselves.
EM_ASYNC_JS(void, web_yield, (), {
    await new Promise(resolve => {
        const channel = new MessageChannel();
        channel.port1.onmessage = () => resolve();
        channel.port2.postMessage(0);
    });
});

// Whether the program takes a host option the page would give it (from its
// address): "" when it does, otherwise the message it would end with.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pembrix_option_error(const char* name, const char* value) {
    static std::string error;
    error.clear();
    std::string words[] = {"program", "--root", "/", name, value};
    char* argv[] = {words[0].data(), words[1].data(), words[2].data(), words[3].data(), words[4].data(), nullptr};
    host::Options options;
    host::ParseOptions(5, argv, options, error);
    return error.c_str();
}

namespace host {
namespace {

// What the page queues (page/pembrix.js keeps the same numbers).
enum EventType {
    kNoEvent = 0,
    kKeyDown = 1,      // numbers[0]: modifier bits
    kPointerMove = 2,  // numbers[0..3]: x, y, output width, height
    kButtonDown = 3,   // numbers[0..3] as above, [4]: the button, [5]: buttons held
    kButtonUp = 4,
    kStop = 5,
    kExposed = 6,
};
constexpr int kLeftAlt = 1;
constexpr int kCtrl = 2;
constexpr int kShift = 4;
constexpr int kNumLock = 8;
constexpr int kTextSize = 64;

// Events are looked at at most this often while the program is busy.
constexpr uint64_t kPumpInterval_us = 2'000;
// A busy program hands the page its turn at least this often (browser
// time), so that it draws and takes input about once a frame.
constexpr uint64_t kYieldInterval_us = 16'000;
// How far the machine's clock may fall behind the browser's before the
// machine loses time; what it is behind is made up by waits that do not
// sleep.
constexpr uint64_t kMostBehind_us = 100'000;
// A hidden page's timers wake about once a second: the machine runs what it
// missed between them.
constexpr uint64_t kMostBehindHidden_us = 10'000'000;
// The DOS clock as the programs show it changes at the minute.
constexpr uint64_t kMinute_us = 60'000'000;

KeyModifiers ModifiersOf(int bits) {
    KeyModifiers held;
    held.leftAlt = (bits & kLeftAlt) != 0;
    held.ctrl = (bits & kCtrl) != 0;
    held.shift = (bits & kShift) != 0;
    held.numLock = (bits & kNumLock) != 0;
    return held;
}

// The page's button bits are the mouse driver's: 1 left, 2 right, 4 middle.
uint16_t ButtonsOf(int bits) { return static_cast<uint16_t>(bits & 7); }

void PushKey(std::string_view code, std::string_view key, int modifierBits) {
    const KeyModifiers modifiers = ModifiersOf(modifierBits);
    if (const uint16_t bios = BiosKeyFor(PressedKeyForDomKey(code, key), modifiers)) {
        pc::KeyboardPush(bios);
        return;
    }
    if (TypedTextTakenByKey(modifiers)) return;
    if (const char32_t typed = TypedCharacterOfDomKey(key)) {
        if (const uint16_t bios = KeyForTypedCharacter(typed)) pc::KeyboardPush(bios);
    }
}

bool CursorShown() {
    const uint8_t mode = pc::VideoMode();
    return pc::IsTextMode(mode) && pc::VideoCursorVisible();
}

uint64_t NextEdge(uint64_t now, uint64_t period) { return now - now % period + period; }

}  // namespace

void BrowserClock::Restart() {
    start_ms_ = emscripten_get_now();
    machine_us_ = 0;
}

uint64_t BrowserClock::BrowserNow() const {
    return static_cast<uint64_t>((emscripten_get_now() - start_ms_) * 1000.0);
}

uint64_t BrowserClock::Now() {
    const uint64_t browser = BrowserNow();
    if (machine_us_ + kMostBehind_us < browser) {
        const uint64_t most = web_page_hidden() ? kMostBehindHidden_us : kMostBehind_us;
        if (machine_us_ + most < browser) machine_us_ = browser - most;
    }
    return machine_us_;
}

void BrowserClock::CatchUp() { machine_us_ = std::max(machine_us_, BrowserNow()); }

// A wait for a moment the browser's clock has passed takes no time (the
// machine catches up); otherwise the page sleeps until the browser's clock
// is there.
void BrowserClock::SleepUntil(uint64_t microseconds) {
    if (microseconds <= Now()) return;
    const uint64_t browser = BrowserNow();
    if (microseconds > browser) {
        if (beforeSleep_) beforeSleep_();
        const uint64_t before = BrowserNow();
        if (microseconds > before) web_sleep(MillisecondsUntil(before, microseconds));
    }
    machine_us_ = std::max(machine_us_, microseconds);
}

WebHost::WebHost(ScriptPlayer& player, const std::string& title) : typeAhead_(player) {
    pc::UseRealClock(&clock_);
    web_set_title(title.c_str());
    web_show_pointer(0);
}

// Once the program has ended the picture stands still, as the dumps show it:
// blinking characters shown, no cursor.
WebHost::~WebHost() {
    Show(true, false);
    web_tone(0);
    pc::UseRealClock(nullptr);
}

void WebHost::MoveMouse(int x, int y, int width, int height) {
    uint16_t mouseX = 0;
    uint16_t mouseY = 0;
    WindowPointToMouse(FitPicture(width, height), x, y, mouseX, mouseY);
    pc::MouseHostMoveTo(mouseX, mouseY);
}

void WebHost::PumpEvents() {
    lastPump_us_ = pc::NowMicroseconds();
    std::array<int32_t, 6> numbers{};
    std::array<char, kTextSize> code{};
    std::array<char, kTextSize> key{};
    for (;;) {
        const int type = web_next_event(numbers.data(), code.data(), key.data(), kTextSize);
        switch (type) {
        case kNoEvent:
            return;
        case kKeyDown:
            PushKey(code.data(), key.data(), numbers[0]);
            break;
        case kPointerMove:
            MoveMouse(numbers[0], numbers[1], numbers[2], numbers[3]);
            break;
        case kButtonDown:
        case kButtonUp: {
            MoveMouse(numbers[0], numbers[1], numbers[2], numbers[3]);
            // A click that is over before the program looks still counts.
            const uint16_t pressed = ButtonsOf(numbers[4]);
            if (type == kButtonDown && pressed != 0) pc::MouseHostClick(static_cast<pc::MouseButton>(pressed));
            pc::MouseHostSetButtons(ButtonsOf(numbers[5]));
            break;
        }
        case kStop:
            throw HostClosed{130};
        case kExposed:
            changes_.Expose();
            break;
        default:
            break;
        }
    }
}

void WebHost::Draw() {
    // The next redraw is counted from the end of this one, as in the window,
    // on the browser's clock: when the machine catches up, pictures are
    // skipped.
    struct DrawEnd {
        BrowserClock& clock;
        uint64_t& at;
        ~DrawEnd() { at = clock.BrowserNow(); }
    } drawEnd{clock_, lastDraw_us_};
    if (pc::MousePointerVisible() != pointerShown_) {
        pointerShown_ = !pointerShown_;
        web_show_pointer(pointerShown_);
    }
    // A hidden page draws nothing; it is drawn whole when shown again.
    if (web_page_hidden()) return;
    const uint64_t now = pc::NowMicroseconds();
    if (!changes_.PictureDue(now)) return;
    Show(BlinkPhaseOn(now), CursorPhaseOn(now));
}

void WebHost::Show(bool blinkPhaseOn, bool cursorPhaseOn) {
    pc::RenderFrame(*frame_, blinkPhaseOn, cursorPhaseOn, pc::CellWidth::NineDots);
    const std::size_t pixels = static_cast<std::size_t>(frame_->width) * frame_->height;
    rgba_.resize(pixels * 4);
    for (std::size_t i = 0; i < pixels; ++i) {
        rgba_[i * 4] = frame_->rgb[i * 3];
        rgba_[i * 4 + 1] = frame_->rgb[i * 3 + 1];
        rgba_[i * 4 + 2] = frame_->rgb[i * 3 + 2];
        rgba_[i * 4 + 3] = 255;
    }
    std::array<int32_t, 2> output{};
    web_output_size(output.data());
    const PictureRect picture = FitPicture(output[0], output[1]);
    web_show_frame(rgba_.data(), frame_->width, frame_->height, picture.x, picture.y, picture.width,
                   picture.height);
    const uint8_t mode = pc::VideoMode();
    std::string text = pc::IsTextMode(mode) ? TextDump() : std::string();
    if (text != shownText_) {
        shownText_ = std::move(text);
        web_show_text(shownText_.c_str());
    }
}

void WebHost::DrawIfDue() {
    if (clock_.BrowserNow() - lastDraw_us_ >= kRedrawInterval_us) Draw();
}

void WebHost::YieldIfDue() {
    const uint64_t now = clock_.BrowserNow();
    if (now - lastYield_us_ < kYieldInterval_us) return;
    DrawIfDue();
    web_yield();
    lastYield_us_ = clock_.BrowserNow();
}

// The next moment the picture changes without the program: a blink or
// cursor edge (only on a visible page), the next minute of the DOS clock
// (which the programs show), or the next type-ahead event.
uint64_t WebHost::IdleWakeTime(uint64_t now) {
    uint64_t wake = NextEdge(now, kMinute_us);
    if (!web_page_hidden()) {
        if (SomethingBlinks()) wake = std::min(wake, NextEdge(now, kBlinkHalfPeriod_us));
        if (CursorShown()) wake = std::min(wake, NextEdge(now, kCursorHalfPeriod_us));
    }
    if (const std::optional<uint64_t> due = typeAhead_.NextDue()) wake = std::min(wake, std::max(now, *due));
    return wake;
}

void WebHost::Idle() {
    typeAhead_.Idle();
    PumpEvents();
    if (pc::IdleAfterWait()) {
        DrawIfDue();
        YieldIfDue();
        return;
    }
    // The program waits for input and nothing else: the screen as it is now,
    // then a sleep until the next thing to show or an event.
    clock_.CatchUp();
    Draw();
    const uint64_t now = pc::NowMicroseconds();
    web_wait(MillisecondsUntil(now, IdleWakeTime(now)));
    clock_.CatchUp();
    lastYield_us_ = clock_.BrowserNow();
    PumpEvents();
}

void WebHost::Poll() {
    typeAhead_.Poll();
    if (pc::NowMicroseconds() - lastPump_us_ >= kPumpInterval_us) PumpEvents();
    DrawIfDue();
    YieldIfDue();
}

void WebHost::Present() { DrawIfDue(); }

void WebHost::Tone(uint16_t hertz) { web_tone(hertz); }

}  // namespace host
