/*
 * Makes a square wave in SDL's audio callback. SetTone stores the frequency in an atomic and opens
 * the device at the first tone that is not 0. Fill reads the frequency once for each buffer, so a
 * change is heard from the next buffer on.
 */
#include "host/window/speaker_audio.h"

#include <fcntl.h>
#include <unistd.h>
// Last: SDL's functions through the library the window loaded.
#include "host/window/sdl_calls.h"

namespace host {
namespace {

constexpr Sint16 kAmplitude = 2500;

// Standard error goes to /dev/null while it lives: the audio libraries
// under SDL report a machine without a sound card there, line by line.
class QuietStandardError {
public:
    QuietStandardError() {
        saved_ = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
        // If either descriptor is missing, standard error stays as it is.
        if (saved_ >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    ~QuietStandardError() {
        if (saved_ < 0) return;
        dup2(saved_, STDERR_FILENO);
        close(saved_);
    }
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

private:
    int saved_ = -1;
};

}  // namespace

void SpeakerAudio::SetTone(uint16_t hertz) {
    hertz_.store(hertz);
    if (hertz != 0) Open();
}

bool SpeakerAudio::Open() {
    // The first attempt decides: after a failure later tones do not try again.
    if (tried_) return device_ != 0;
    tried_ = true;
    QuietStandardError quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    SDL_AudioSpec wanted{};
    wanted.freq = sampleRate_;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = 512;
    wanted.callback = &SpeakerAudio::Fill;
    wanted.userdata = this;
    SDL_AudioSpec obtained{};
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    if (device_ == 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    // The device may run at another rate than asked. Fill divides by this value, so it is set
    // while the device is still paused.
    sampleRate_ = obtained.freq;
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

SpeakerAudio::~SpeakerAudio() {
    if (device_ == 0) return;
    // Closing the device ends the callbacks, which use this object.
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpeakerAudio::Fill(void* self, Uint8* stream, int length) {
    auto& audio = *static_cast<SpeakerAudio*>(self);
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    const uint16_t hertz = audio.hertz_.load();
    // The part of a period that one sample covers: 441 Hz at 44100 gives 0.01, about 50 samples
    // high and 50 low.
    const double step = static_cast<double>(hertz) / audio.sampleRate_;
    for (int i = 0; i < count; ++i) {
        if (hertz == 0) {
            samples[i] = 0;
            continue;
        }
        samples[i] = audio.phase_ < 0.5 ? kAmplitude : static_cast<Sint16>(-kAmplitude);
        audio.phase_ += step;
        // Keeping the remainder carries the wave on smoothly, also across buffers.
        if (audio.phase_ >= 1.0) audio.phase_ -= 1.0;
    }
}

}  // namespace host
