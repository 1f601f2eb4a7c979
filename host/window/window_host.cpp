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

constexpr int kInitialWidth = 960;
constexpr int kInitialHeight = 720;
// The largest frame: a text mode in 9-dot cells.
constexpr int kFrameTextureWidth = 720;
constexpr int kFrameTextureHeight = 400;
// Events are looked at at most this often while the program is busy.
constexpr uint64_t kPumpInterval_us = 2'000;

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
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

std::unique_ptr<WindowHost> WindowHost::Open(ScriptPlayer& player, const std::string& title,
                                             std::string& error) {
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
    window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               kInitialWidth, kInitialHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (window_ != nullptr) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (window_ != nullptr && renderer_ == nullptr) {
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer_ != nullptr) {
        frameTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                          kFrameTextureWidth, kFrameTextureHeight);
    }
    if (frameTexture_ == nullptr) {
        error = std::string("cannot open a window: ") + SDL_GetError();
        return false;
    }
    SDL_SetTextureScaleMode(frameTexture_, SDL_ScaleModeNearest);
    SDL_StartTextInput();
    SDL_ShowCursor(SDL_DISABLE);
    audio_ = std::make_unique<SpeakerAudio>();
    // A black text screen first: the renderer's first picture costs the
    // most, and costs it here, before the program's clock starts.
    frame_->width = kFrameTextureWidth;
    frame_->height = kFrameTextureHeight;
    Show();
    return true;
}

WindowHost::~WindowHost() {
    audio_.reset();
    if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
    if (frameTexture_ != nullptr) SDL_DestroyTexture(frameTexture_);
    if (renderer_ != nullptr) SDL_DestroyRenderer(renderer_);
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    if (sdlLoaded_) SDL_Quit();
    RestoreStopSignals();
}

void WindowHost::MoveMouse(int x, int y) {
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(window_, &width, &height);
    uint16_t mouseX = 0;
    uint16_t mouseY = 0;
    WindowPointToMouse(FitPicture(width, height), x, y, mouseX, mouseY);
    pc::MouseHostMoveTo(mouseX, mouseY);
}

void WindowHost::ToggleFullScreen() {
    const bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    changes_.Expose();
}

void WindowHost::HandleEvent(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        throw HostClosed{130};
    case SDL_KEYDOWN:
        if (IsFullScreenKey(event.key.keysym.sym, event.key.keysym.mod)) {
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
        MoveMouse(event.button.x, event.button.y);
        const uint16_t buttons = ButtonsOf(SDL_GetMouseState(nullptr, nullptr));
        // A click that is over before the program looks still counts.
        if (event.type == SDL_MOUSEBUTTONDOWN) {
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
    // The next redraw is counted from the end of this one, so that a slow
    // renderer leaves the program its time between pictures.
    struct DrawEnd {
        uint64_t& at;
        ~DrawEnd() { at = pc::NowMicroseconds(); }
    } drawEnd{lastDraw_us_};
    if (pc::MousePointerVisible() != pointerShown_) {
        pointerShown_ = !pointerShown_;
        SDL_ShowCursor(pointerShown_ ? SDL_ENABLE : SDL_DISABLE);
    }
    if (!changes_.PictureDue(now)) return;

    pc::RenderFrame(*frame_, BlinkPhaseOn(now), CursorPhaseOn(now), pc::CellWidth::NineDots);
    Show();
}

void WindowHost::Show() {
    const SDL_Rect source{0, 0, frame_->width, frame_->height};
    SDL_UpdateTexture(frameTexture_, &source, frame_->rgb.data(), frame_->width * 3);

    int outputWidth = 0;
    int outputHeight = 0;
    SDL_GetRendererOutputSize(renderer_, &outputWidth, &outputHeight);
    const PictureRect picture = FitPicture(outputWidth, outputHeight);
    const SDL_Rect target{picture.x, picture.y, picture.width, picture.height};

    // Whole multiples of the frame's size, at least as large as the picture.
    const int wantedWidth = frame_->width * std::max(1, (picture.width + frame_->width - 1) / frame_->width);
    const int wantedHeight = frame_->height * std::max(1, (picture.height + frame_->height - 1) / frame_->height);
    if (scaledTexture_ == nullptr || wantedWidth != scaledWidth_ || wantedHeight != scaledHeight_) {
        if (scaledTexture_ != nullptr) SDL_DestroyTexture(scaledTexture_);
        scaledTexture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET,
                                           wantedWidth, wantedHeight);
        if (scaledTexture_ != nullptr) SDL_SetTextureScaleMode(scaledTexture_, SDL_ScaleModeLinear);
        scaledWidth_ = wantedWidth;
        scaledHeight_ = wantedHeight;
    }

    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (scaledTexture_ != nullptr && SDL_SetRenderTarget(renderer_, scaledTexture_) == 0) {
        SDL_RenderCopy(renderer_, frameTexture_, &source, nullptr);
        SDL_SetRenderTarget(renderer_, nullptr);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, scaledTexture_, nullptr, &target);
    } else {
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, frameTexture_, &source, &target);
    }
    SDL_RenderPresent(renderer_);
}

void WindowHost::DrawIfDue() {
    if (pc::NowMicroseconds() - lastDraw_us_ >= kRedrawInterval_us) Draw();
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
    const uint64_t now = pc::NowMicroseconds();
    const int wait_ms = MillisecondsUntil(now, IdleWakeTime(now, typeAhead_.NextDue()));
    if (SDL_WaitEventTimeout(nullptr, wait_ms) != 0) PumpEvents();
}

void WindowHost::Poll() {
    ThrowOnStopSignal();
    typeAhead_.Poll();
    if (pc::NowMicroseconds() - lastPump_us_ >= kPumpInterval_us) PumpEvents();
    DrawIfDue();
}

void WindowHost::Present() { DrawIfDue(); }

void WindowHost::Tone(uint16_t hertz) {
    if (audio_) audio_->SetTone(hertz);
}

}  // namespace host
