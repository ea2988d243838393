#pragma once
// Sound: clips, sources on nodes, one listener, and a mixer whose groups carry volumes in
// decibels. Audio runs on real time: a time scale of 0 does not silence it; pausing all
// game audio (for a full-screen ad) is audio().setPaused(true). A window without focus
// holds it as well, whatever setPaused says.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/reflect.h"
#include "platform/engine/scene.h"

namespace rb {

class AudioVoice;  // the runtime's playing sound

// Decibels at or below this are silence.
inline constexpr float kSilentDb = -80.0f;
// 10^(dB/20), exactly 0 at kSilentDb and below.
float dbToGain(float db);

// Decoded PCM (WAV: 8 or 16 bit, mono or stereo), kept as 16-bit interleaved samples.
// A clip loaded from a file while a sound device is open hands them to the device and
// keeps none (samples() is empty); its channels, rate and length stay.
class AudioClip : public Asset {
public:
    static constexpr const char* kAssetType = "AudioClip";
    AudioClip() = default;
    AudioClip(std::vector<std::int16_t> samples, int channels, int sampleRate);
    ~AudioClip() override;

    int channels() const { return channels_; }
    int sampleRate() const { return sampleRate_; }
    std::size_t frames() const { return frames_; }
    float length() const { return sampleRate_ ? static_cast<float>(frames()) / static_cast<float>(sampleRate_) : 0.0f; }
    const std::vector<std::int16_t>& samples() const { return samples_; }
    // A silent stand-in for a file that could not be loaded.
    bool placeholder() const { return placeholder_; }
    static AudioClip makePlaceholder();

private:
    friend struct AudioClipBackend;
    std::vector<std::int16_t> samples_;
    std::size_t frames_ = 0;
    int channels_ = 1;
    int sampleRate_ = 22050;
    bool placeholder_ = false;
    mutable std::uint32_t backendHandle_ = 0;  // the sound device's copy, made on first use
};

// Groups in a tree under "master"; each has a volume in dB. Exposed parameters name a
// group's volume, so the game writes setFloat("sounds", -80) without knowing the tree.
class AudioMixer : public Asset {
public:
    static constexpr const char* kAssetType = "AudioMixer";
    struct Group {
        std::string name;
        int parent = -1;     // -1: the root
        float volumeDb = 0;
    };
    struct Parameter {
        std::string name;
        int group = -1;
    };

    // Starts with the root group "master" only.
    AudioMixer();
    // Adds a group under parent (by name); returns its index, or -1 for an unknown parent
    // or a duplicate name.
    int addGroup(std::string name, std::string_view parent = "master", float volumeDb = 0);
    bool expose(std::string parameter, std::string_view group);

    // Volume of the exposed parameter's group, clamped to [-80, 20] dB. False for an
    // unknown name (also logged, since a typo here would silently do nothing).
    bool setFloat(std::string_view parameter, float db);
    bool getFloat(std::string_view parameter, float& db) const;

    int findGroup(std::string_view name) const;   // -1 when absent; "" is the root
    const std::vector<Group>& groups() const { return groups_; }
    // Linear gain of a group with every parent's volume applied (1 for -1).
    float groupGain(int group) const {
        return group >= 0 && static_cast<std::size_t>(group) < gains_.size() ? gains_[group] : 1.0f;
    }

private:
    void recompute();
    std::vector<Group> groups_;
    std::vector<Parameter> params_;
    std::vector<float> gains_;
};

// A sound on a node. 2D (spatial false) plays at its volume wherever it is; positional
// sounds fade with the distance to the listener: full within minDistance, halving as the
// distance doubles, no quieter than at maxDistance.
class AudioSource : public Component {
public:
    AudioClip* clip = nullptr;
    AudioMixer* mixer = nullptr;   ///< null: straight to the output
    std::string output;            ///< group of mixer; empty: the mixer's root
    float volume = 1;              ///< 0..1
    float pitch = 1;               ///< playback speed factor, 0.05..8
    bool loop = false;
    bool playOnAwake = false;      ///< starts when the source becomes enabled
    bool spatial = false;
    float minDistance = 1;         ///< world units
    float maxDistance = 500;       ///< world units

    AudioSource();
    ~AudioSource() override;
    // From the start of clip; takes clip, loop and pitch as they are now.
    void play();
    void stop();
    // True until a one-shot ends or stop(); stays true while all audio is paused.
    bool isPlaying() const;

    void Play() { play(); }
    void Stop() { stop(); }

    void onEnable() override;
    void onAfterFrame() override;
    void onDisable() override;
    static void describe(TypeBuilder<AudioSource>& t);

    AudioVoice& voice() { return *voice_; }

private:
    std::unique_ptr<AudioVoice> voice_;
};

// The ears: the first enabled listener in the scene hears the positional sounds.
class AudioListener : public Component {
public:
    void onEnable() override;
    void onDisable() override;
};

class Audio {
public:
    virtual ~Audio() = default;
    // Holds every playing sound where it is (a full-screen ad); false resumes them.
    virtual void setPaused(bool paused) = 0;
    virtual bool paused() const = 0;
    // Whether sound reaches a device; false when it is rendered to memory only.
    virtual bool hasOutputDevice() const = 0;
};
Audio& audio();

}  // namespace rb
