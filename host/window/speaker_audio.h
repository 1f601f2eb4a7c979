// The PC speaker through SDL audio: a square wave at the tone's frequency.
// The audio device is opened at the first tone, not before, with the audio
// libraries' messages kept off standard error; without a device the
// speaker stays silent and nothing else changes.
#pragma once

#include <SDL.h>

#include <atomic>
#include <cstdint>

namespace host {

class SpeakerAudio {
public:
    SpeakerAudio() = default;
    ~SpeakerAudio();
    SpeakerAudio(const SpeakerAudio&) = delete;
    SpeakerAudio& operator=(const SpeakerAudio&) = delete;

    // 0 silences it.
    void SetTone(uint16_t hertz);

private:
    // Opens the device once; false when there is none.
    bool Open();
    static void Fill(void* self, Uint8* stream, int length);

    bool tried_ = false;
    SDL_AudioDeviceID device_ = 0;
    int sampleRate_ = 44100;
    std::atomic<uint16_t> hertz_ = 0;
    // Touched only by the audio thread.
    double phase_ = 0.0;
};

}  // namespace host
