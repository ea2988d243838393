#pragma once
// One playing sound as the audio system sees it: the settings its owner writes (a source
// component, the engine-sound layers) and the OpenAL source they are applied to once per
// frame. Owners write the public fields freely; only play() and stop() act at once.
#include <cstdint>

#include "platform/engine/audio.h"

namespace rb {

class AudioSystem;

class AudioVoice {
public:
    AudioVoice() = default;
    AudioVoice(const AudioVoice&) = delete;
    AudioVoice& operator=(const AudioVoice&) = delete;
    ~AudioVoice();

    const AudioClip* clip = nullptr;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool spatial = false;
    float minDistance = 1;
    float maxDistance = 500;
    const AudioMixer* mixer = nullptr;
    int group = -1;              // index in mixer's groups; -1: its root
    const Node* node = nullptr;  // where a positional voice is

    void play();
    void stop();
    bool isPlaying() const;

private:
    friend class AudioSystem;
    AudioSystem* system_ = nullptr;
    int index_ = -1;
    std::uint32_t source_ = 0;
    bool pausedBySystem_ = false;
    // Last values handed to OpenAL, so a frame only touches what changed.
    float gain_ = -1, pitch_ = -1, minDistance_ = -1, maxDistance_ = -1;
    int loop_ = -1, spatial_ = -1;
    std::uint32_t nodeVersion_ = 0;
    // Null output: a one-shot still ends after its length.
    bool nullPlaying_ = false;
    double nullRemaining_ = 0;
};

}  // namespace rb
