#include "host/window/speaker_audio.h"

namespace host {
namespace {

constexpr Sint16 kAmplitude = 2500;

}  // namespace

SpeakerAudio::SpeakerAudio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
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
        return;
    }
    sampleRate_ = obtained.freq;
    SDL_PauseAudioDevice(device_, 0);
}

SpeakerAudio::~SpeakerAudio() {
    if (device_ == 0) return;
    SDL_CloseAudioDevice(device_);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SpeakerAudio::Fill(void* self, Uint8* stream, int length) {
    auto& audio = *static_cast<SpeakerAudio*>(self);
    auto* samples = reinterpret_cast<Sint16*>(stream);
    const int count = length / static_cast<int>(sizeof(Sint16));
    const uint16_t hertz = audio.hertz_.load();
    const double step = static_cast<double>(hertz) / audio.sampleRate_;
    for (int i = 0; i < count; ++i) {
        if (hertz == 0) {
            samples[i] = 0;
            continue;
        }
        samples[i] = audio.phase_ < 0.5 ? kAmplitude : static_cast<Sint16>(-kAmplitude);
        audio.phase_ += step;
        if (audio.phase_ >= 1.0) audio.phase_ -= 1.0;
    }
}

}  // namespace host
