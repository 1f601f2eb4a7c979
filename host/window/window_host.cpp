/*
 * Draws the machine's screen into an SDL window and turns SDL's events into the machine's keys and
 * mouse. Idle and Poll check for stop signals, feed the type-ahead, handle events and draw;
 * Present only draws, and Busy only checks for signals. A picture goes from DrawIfDue, which
 * limits the rate, to Draw, which renders it, and to Show, which scales the changed part into the
 * window's surface. Events that spoil the window's content set redrawAll_, and Show clears it.
 * Create loads SDL before anything else here may call it, and the destructor undoes as much as
 * Create reached.
 */
#include "host/window/window_host.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "host/common/screen_signature.h"
#include "host/common/stop_signals.h"
#include "host/common/typed_key.h"
#include "host/common/utf8.h"
#include "host/window/sdl_keys.h"
#include "platform/keyboard.h"
#include "platform/mouse.h"
// Last: SDL's functions through the library loaded when the window opens.
#include "host/window/sdl_calls.h"

namespace host {
namespace {

// 960 by 720 is already 4:3, the shape of the picture.
constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 720;
// The largest frame: a text mode in 9-dot cells.
constexpr int kFrameWidth = 720;
constexpr int kFrameHeight = 400;
// Events are looked at at most this often while the program is busy.
constexpr uint64_t kPumpInterval_us = 8'000;

// Translates bit by bit, as SDL's button masks need not match the machine's. Buttons beyond these
// three give 0.
uint16_t ButtonsOf(uint32_t sdlButtons) {
    uint16_t buttons = 0;
    if (sdlButtons & SDL_BUTTON_LMASK) buttons |= static_cast<uint16_t>(pc::MouseButton::Left);
    if (sdlButtons & SDL_BUTTON_RMASK) buttons |= static_cast<uint16_t>(pc::MouseButton::Right);
    if (sdlButtons & SDL_BUTTON_MMASK) buttons |= static_cast<uint16_t>(pc::MouseButton::Middle);
    return buttons;
}

}  // namespace

bool WindowHost::DisplayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        // A variable that is set but empty counts as no display.
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

// Needs no WindowHost: SDL allows this message box even before SDL_Init.
void WindowHost::ShowStartFailure(const std::string& title, const std::string& message) {
    std::string error;
    if (!LoadSdl(error)) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

std::unique_ptr<WindowHost> WindowHost::Open(ScriptPlayer& player, const std::string& title,
                                             std::string& error) {
    // The constructor is private, so make_unique cannot call it. When Create fails, the destructor
    // cleans up what was begun.
    std::unique_ptr<WindowHost> host(new WindowHost(player));
    if (!host->Create(title, error)) return nullptr;
    return host;
}

WindowHost::WindowHost(ScriptPlayer& player) : typeAhead_(player) {}

bool WindowHost::Create(const std::string& title, std::string& error) {
    if (!LoadSdl(error)) return false;
    sdlLoaded_ = true;
    // SIGINT, SIGTERM, SIGHUP and SIGQUIT end the program as in the terminal
    // (SDL would turn only the first two into a closed window).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The hint above has to be set before SDL_Init, which is when SDL installs its own handlers.
    InstallStopSignals(nullptr, true);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    // Without a display SDL falls back to drivers that show nothing; only
    // someone who asks for one by SDL_VIDEODRIVER gets it.
    const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    if (std::getenv("SDL_VIDEODRIVER") == nullptr && (driver == "offscreen" || driver == "dummy")) {
        error = "cannot open a window: no display";
        return false;
    }
    // On X11 the window's pixels go straight to the server (shared memory)
    // rather than through an OpenGL texture, which costs a core on
    // software OpenGL. Elsewhere SDL chooses.
    if (driver == "x11") SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kInitialWidth, kInitialHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    // Asking for the surface now makes a window that cannot be drawn into fail here, with a
    // message, instead of staying blank later. SDL owns the surface.
    if (window_ == nullptr || SDL_GetWindowSurface(window_) == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_DisplayMode mode{};
    // A rate of 0 means unknown and keeps the default, which also avoids dividing by zero. 60 Hz
    // gives 16,666 microseconds.
    if (SDL_GetWindowDisplayMode(window_, &mode) == 0 && mode.refresh_rate > 0) {
        refresh_us_ = 1'000'000 / static_cast<uint64_t>(mode.refresh_rate);
    }
    SDL_StartTextInput();
    // Matches pointerShown_, which starts false; Draw calls SDL again only when the two states
    // differ.
    SDL_ShowCursor(SDL_DISABLE);
    audio_ = std::make_unique<SpeakerAudio>();
    // A black text screen first, before the program's clock starts.
    frame_->width = kFrameWidth;
    frame_->height = kFrameHeight;
    Show(true);
    return true;
}

WindowHost::~WindowHost() {
    // Members are destroyed after this body, so the audio has to go explicitly while SDL is still
    // running.
    audio_.reset();
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (sdlLoaded_) SDL_Quit();
    RestoreStopSignals();
}

void WindowHost::MoveMouse(int x, int y) {
    int width = 0;
    int height = 0;
    // Mouse events count in window units, while Show works in the surface's pixels, and on a
    // high-DPI display the two differ. The picture is therefore fitted again here instead of using
    // picture_.
    SDL_GetWindowSize(window_, &width, &height);
    uint16_t mouseX = 0;
    uint16_t mouseY = 0;
    WindowPointToMouse(FitPicture(width, height), x, y, mouseX, mouseY);
    pc::MouseHostMoveTo(mouseX, mouseY);
}

void WindowHost::ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    // Both are needed: Draw reaches Show only when changes_ says a picture is due, and redrawAll_
    // then makes Show paint everything.
    changes_.Expose();
    redrawAll_ = true;
}

void WindowHost::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        // Leaves through PumpEvents and the Idle or Poll that called it; events still queued are
        // not handled.
        throw HostClosed{130};
    case SDL_KEYDOWN:
        if (IsFullScreenKey(event.key.keysym.sym, event.key.keysym.mod)) {
            // Holding the key down switches once; its repeats are swallowed and do not reach the
            // program.
            if (event.key.repeat == 0) ToggleFullScreen();
            break;
        }
        if (const uint16_t key = BiosKeyForSdlKey(event.key.keysym.sym, event.key.keysym.mod)) {
            pc::KeyboardPush(key);
        }
        break;
    case SDL_TEXTINPUT: {
        if (TextInputTakenByKey(static_cast<uint16_t>(SDL_GetModState()))) break;
        const std::string_view text = event.text.text;
        for (std::size_t at = 0; at < text.size();) {
            // At least one byte is taken, so the loop moves on even if no length is found for a
            // byte. A two-byte character such as é advances by 2.
            const int length = std::max(1, Utf8SequenceLength(static_cast<unsigned char>(text[at])));
            if (const uint16_t key = KeyForTypedCharacter(DecodeUtf8(text.substr(at, length)))) {
                pc::KeyboardPush(key);
            }
            at += static_cast<std::size_t>(length);
        }
        break;
    }
    case SDL_MOUSEMOTION:
        MoveMouse(event.motion.x, event.motion.y);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // The position goes first, so that the click counts where the button went down.
        MoveMouse(event.button.x, event.button.y);
        const uint16_t buttons = ButtonsOf(SDL_GetMouseState(nullptr, nullptr));
        // A click that is over before the program looks still counts.
        if (event.type == SDL_MOUSEBUTTONDOWN) {
            // SDL_GetMouseState tells the buttons as they are now, not as they were at the event.
            // If press and release are both queued, buttons is already 0 at the press, and only
            // this click reports it. SDL_BUTTON turns the button's number into a mask: 3, the
            // right one, becomes 4.
            const uint16_t pressed = ButtonsOf(SDL_BUTTON(event.button.button));
            if (pressed != 0) pc::MouseHostClick(static_cast<pc::MouseButton>(pressed));
        }
        pc::MouseHostSetButtons(buttons);
        break;
    }
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED ||
            event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
            changes_.Expose();
            redrawAll_ = true;
        }
        break;
    default:
        break;
    }
}

void WindowHost::PumpEvents() {
    lastPump_us_ = pc::NowMicroseconds();
    SDL_Event event{};
    while (SDL_PollEvent(&event)) HandleEvent(event);
}

void WindowHost::Draw() {
    const uint64_t now = pc::NowMicroseconds();
    // Set even when no picture turns out to be due, so DrawIfDue spaces out the checks as well.
    lastDraw_us_ = now;
    if (pc::MousePointerVisible() != pointerShown_) {
        pointerShown_ = !pointerShown_;
        SDL_ShowCursor(pointerShown_ ? SDL_ENABLE : SDL_DISABLE);
    }
    if (!changes_.PictureDue(now)) return;
    // The frame is rendered again in place: only its changed cells are.
    *shown_ = *frame_;
    // shown_ now holds the previous picture, which Show compares with the new one to find what
    // changed.
    pc::RenderFrame(*frame_, BlinkPhaseOn(now), CursorPhaseOn(now), pc::CellWidth::NineDots);
    Show(redrawAll_);
    drawCost_us_ = pc::NowMicroseconds() - now;
}

void WindowHost::Show(bool everything) {
    // Fetched anew for each picture, because a resize makes the old surface invalid.
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (surface == nullptr) return;
    const PictureRect picture = FitPicture(surface->w, surface->h);
    const bool newSize = frame_->width != shown_->width || frame_->height != shown_->height;
    if (!scaler_.Matches(frame_->width, frame_->height, picture.width, picture.height)) {
        scaler_.Resize(frame_->width, frame_->height, picture.width, picture.height);
        everything = true;
    }
    // A picture that moved or changed size leaves old pixels where the bars now belong.
    if (newSize || picture.x != picture_.x || picture.y != picture_.y) everything = true;
    picture_ = picture;
    redrawAll_ = false;

    FrameRect changed{0, 0, frame_->width, frame_->height};
    if (!everything) {
        changed = ChangedRect(shown_->rgb.data(), frame_->rgb.data(), frame_->width, frame_->height);
        if (changed.Empty()) return;
    }
    const FrameRect area = scaler_.PictureRectOf(changed);
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    // Blackens the bars, and has to come before the scaling, which paints over the middle.
    if (everything) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    const SDL_PixelFormat& format = *surface->format;
    if (format.BytesPerPixel == 4) {
        const PixelLayout layout{format.Rshift, format.Gshift, format.Bshift};
        // The picture's corner, not the area's: Scale finds the area from there. A picture at x =
        // 160, y = 0 starts 640 bytes in.
        auto* origin = static_cast<uint8_t*>(surface->pixels) + picture.y * surface->pitch + picture.x * 4;
        scaler_.Scale(frame_->rgb.data(), area, origin, surface->pitch, layout);
    } else if (!area.Empty()) {
        // Another depth (a 16-bit display): scaled into 32-bit pixels, then
        // converted by SDL.
        const int width = area.right - area.left;
        const int height = area.bottom - area.top;
        // Sized for the whole picture though only the area is filled, since Scale places pixels
        // relative to the picture's corner.
        converted_.resize(static_cast<std::size_t>(picture.width) * picture.height);
        auto* pixels = reinterpret_cast<uint8_t*>(converted_.data());
        scaler_.Scale(frame_->rgb.data(), area, pixels, picture.width * 4, PixelLayout{});
        const uint8_t* from = pixels + (static_cast<std::size_t>(area.top) * picture.width + area.left) * 4;
        auto* to = static_cast<uint8_t*>(surface->pixels) + (picture.y + area.top) * surface->pitch +
                   (picture.x + area.left) * format.BytesPerPixel;
        // SDL's RGB888 has 32 bits a pixel with red at bit 16, green at 8 and blue at 0, just as
        // the default PixelLayout writes them.
        SDL_ConvertPixels(width, height, SDL_PIXELFORMAT_RGB888, from, picture.width * 4, format.format, to,
                          surface->pitch);
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (everything) {
        SDL_UpdateWindowSurface(window_);
    } else {
        const SDL_Rect rect{picture.x + area.left, picture.y + area.top, area.right - area.left,
                            area.bottom - area.top};
        SDL_UpdateWindowSurfaceRects(window_, &rect, 1);
    }
}

void WindowHost::DrawIfDue() {
    // At the display's rate at most, and drawing no more than half the time.
    const uint64_t interval = std::max(refresh_us_, 2 * drawCost_us_);
    if (pc::NowMicroseconds() - lastDraw_us_ >= interval) Draw();
}

void WindowHost::Idle() {
    ThrowOnStopSignal();
    typeAhead_.Idle();
    PumpEvents();
    if (pc::IdleAfterWait()) {
        DrawIfDue();
        return;
    }
    // The program waits for input and nothing else: the screen as it is now,
    // then a sleep until the next thing to show or an event.
    Draw();
    // Read after Draw, so that the time spent drawing is not slept on top.
    const uint64_t now = pc::NowMicroseconds();
    const int wait_ms = MillisecondsUntil(now, IdleWakeTime(now, typeAhead_.NextDue()));
    // With a null event SDL leaves what it found in the queue, and PumpEvents then takes it.
    if (SDL_WaitEventTimeout(nullptr, wait_ms) != 0) PumpEvents();
}

void WindowHost::Busy() { ThrowOnStopSignal(); }

void WindowHost::Poll() {
    ThrowOnStopSignal();
    typeAhead_.Poll();
    // With calls 1 ms apart, about one in eight looks at the events.
    if (pc::NowMicroseconds() - lastPump_us_ >= kPumpInterval_us) PumpEvents();
    DrawIfDue();
}

// A picture skipped here is not lost: a later draw compares with the last one rendered.
void WindowHost::Present() { DrawIfDue(); }

void WindowHost::Tone(uint16_t hertz) {
    // Null until Create is nearly done; a tone before that is dropped.
    if (audio_) audio_->SetTone(hertz);
}

}  // namespace host
