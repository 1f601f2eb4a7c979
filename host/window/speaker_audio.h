// The PC speaker through SDL audio: a square wave at the tone's frequency.
// Without an audio device the speaker is silent and nothing else changes.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

namespace host {

class SpeakerAudio {
public:
    SpeakerAudio();
    ~SpeakerAudio();
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    // 0 silences it.
    void SetTone(uint16_t hertz) { hertz_.store(hertz); }

private:
    static void Fill(void* self, Uint8* stream, int length);

    SDL_AudioDeviceID device_ = 0;
    int sampleRate_ = 44100;
    std::atomic<uint16_t> hertz_ = 0;
    // Touched only by the audio thread.
    double phase_ = 0.0;
};

}  // namespace host
