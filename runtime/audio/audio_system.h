#pragma once
// The audio area in the frame: after the frame steps it hands every voice's volume,
// pitch and position and the listener's placement to OpenAL; without a sound device it
// then mixes the frame's span of real time into memory, so sounds start, loop and end
// on the same clock as the game. Per-frame work allocates nothing.
#include <vector>

#include "platform/engine/audio.h"
#include "runtime/audio/al_device.h"
#include "runtime/core/engine.h"

namespace rb {

class AudioVoice;

class AudioSystem final : public EngineSystem, public Audio {
public:
    explicit AudioSystem(const AudioDeviceOptions& opt);
    ~AudioSystem() override;
    static AudioSystem* current();
    // Options for systems made by Runtime::create (tests pick a mono loopback, say).
    static AudioDeviceOptions& defaultOptions();

    void afterFrameSteps() override;
    void endFrame() override;
    void shutdown() override;
    // A window without focus holds every sound, in play and in the menu alike.
    void focusChanged(bool focused) override;
    void sceneUnloading() override { sceneChanging_ = true; }
    void sceneLoaded() override { sceneChanging_ = false; }
    // Between a scene's teardown and the end of the next one's set-up (and before the
    // first): the activations then are the load's, not the player's.
    bool sceneChanging() const { return sceneChanging_; }

    // Audio
    void setPaused(bool paused) override;
    // What setPaused asked for (an ad); the sound is also held while the window is unfocused.
    bool paused() const override { return paused_; }
    // Held by a pause (an ad) or by lost focus; each reason lets go on its own.
    bool held() const { return paused_ || focusHeld_; }
    // Voices sounding now (playing and not held).
    int soundingCount() const;
    bool hasOutputDevice() const override { return device_.output() == AudioOutput::Device; }

    AudioOutput output() const { return device_.output(); }
    int channels() const { return device_.channels(); }
    int sampleRate() const { return device_.sampleRate(); }
    // Loopback: whether each frame mixes its duration (on by default). Tests turn it off
    // and call render() themselves.
    void setAutoRender(bool on) { autoRender_ = on; }
    // Applies pending voice changes and mixes frames into out (frames × channels floats).
    void render(float* out, int frames);
    // Hands every voice's settings to OpenAL now.
    void sync();

    // Voices and listeners (called by their owners).
    void add(AudioVoice& v);
    void remove(AudioVoice& v);
    void start(AudioVoice& v);
    void stop(AudioVoice& v);
    bool isPlaying(const AudioVoice& v) const;
    void addListener(const Node* n);
    void removeListener(const Node* n);
    // Copies a clip's samples to the device once; 0 when there is none.
    std::uint32_t upload(const AudioClip& c);
    void forget(const AudioClip& c);
    static void releaseClip(const AudioClip& c);

    std::size_t voiceCount() const { return voices_.size(); }

private:
    void syncVoice(AudioVoice& v);
    void syncListener();
    void advanceNull(double dt);
    void applyHold(bool held);

    AlDevice device_;
    std::vector<AudioVoice*> voices_;
    std::vector<const Node*> listeners_;
    std::vector<const AudioClip*> uploaded_;
    std::vector<float> scratch_;
    const Node* listenerNode_ = nullptr;
    std::uint32_t listenerVersion_ = 0;
    double renderCarry_ = 0;
    bool autoRender_ = true;
    bool paused_ = false;     // what setPaused asked for
    bool focusHeld_ = false;  // the window is in the background
    bool sceneChanging_ = true;
};

// Plays a sound when its node is shown and another when it is hidden (a panel opening
// and closing), but not for the showing and hiding a scene load does.
class SoundOnActive : public Component {
public:
    AudioSource* shown = nullptr;
    AudioSource* hidden = nullptr;
    void onEnable() override;
    void onDisable() override;
    static void describe(TypeBuilder<SoundOnActive>& t);
};

// Component and asset types of the audio area; safe to call repeatedly.
void registerAudioTypes();

}  // namespace rb
