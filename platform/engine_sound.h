#pragma once
// Engine-sound player: recorded engine loops, each made at a known rpm, blended by the
// current rpm and load. The "rpm" layers (idle, low, medium and high load) form one
// stack: between two neighbouring layers the sound crossfades with equal power; each
// audible layer is pitched by rpm / its recorded rpm. Below the lowest layer its pitch
// and volume fall with the rpm, so an engine winding down to 0 fades out; above the
// highest, that layer alone keeps rising in pitch up to maxPitch. Off the throttle the
// layers above idle drop to coastVolume. A "limiter" layer fades in over the last 6% of
// the rpm it was made at (the engine bouncing on its rev limit) and a "reverse" layer
// (the reverse gear's whine) plays while reversing; both are pitched by rpm too.
// The vehicle writes engineRpm, engineLoad and reversing each frame; the player reads
// them after the frame steps.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/scene.h"

namespace rb {

enum class EngineLayerRole : unsigned char { Rpm, Limiter, Reverse };

struct EngineSoundLayer {
    AudioClip* clip = nullptr;  ///< a seamless loop
    float rpm = 1000;           ///< rev/min the loop was recorded at: it plays at pitch 1 there
    float volume = 1;           ///< 0..1
    std::string role = "rpm";   ///< "rpm", "limiter" or "reverse"
    EngineLayerRole kind = EngineLayerRole::Rpm;  ///< role, parsed when the player is created
    static void describe(RecordBuilder<EngineSoundLayer>& t);
};

// What the vehicle hands the player each frame.
struct EngineSoundInput {
    float rpm = 0;       ///< rev/min
    float load = 1;      ///< throttle 0..1
    float reverse = 0;   ///< 0..1, how far the reverse whine is faded in
};

struct EngineSoundMix {
    float gain = 0;
    float pitch = 1;
};

class EngineSoundPlayer : public Component {
public:
    std::vector<EngineSoundLayer> layers;  ///< any order; sorted by rpm when created
    AudioMixer* mixer = nullptr;
    std::string output = "sounds";         ///< mixer group
    float volume = 1;                      ///< 0..1, over every layer
    float minPitch = 0.3f;
    float maxPitch = 2.5f;
    bool spatial = true;
    float minDistance = 4;                 ///< world units
    float maxDistance = 200;               ///< world units
    float coastVolume = 0.6f;              ///< 0..1, the layers above idle with no throttle
    float engineRpm = 0;                   ///< rev/min, the current engine speed
    float engineLoad = 1;                  ///< 0..1, throttle
    bool reversing = false;                ///< the reverse whine fades in over 0.2 s
    bool hold = false;                     ///< silent while set (the game paused); loops keep running

    // Gain (layer volume included, player volume not) and pitch of each of `count`
    // layers sorted by rpm, their roles parsed.
    static void blend(const EngineSoundLayer* sorted, std::size_t count, const EngineSoundInput& in,
                      float minPitch, float maxPitch, float coastVolume, EngineSoundMix* out);
    // The rpm stack alone at full load (no limiter, no reverse).
    static void blend(const EngineSoundLayer* sorted, std::size_t count, float rpm, float minPitch,
                      float maxPitch, EngineSoundMix* out) {
        blend(sorted, count, EngineSoundInput{rpm, 1, 0}, minPitch, maxPitch, 1, out);
    }
    // What the layers play at after the last frame.
    const EngineSoundMix& layerMix(std::size_t i) const { return mix_[i]; }
    bool isPlaying() const;

    EngineSoundPlayer();
    ~EngineSoundPlayer() override;
    void onCreate() override;
    void onEnable() override;
    void onAfterFrame() override;
    void onDisable() override;
    static void describe(TypeBuilder<EngineSoundPlayer>& t);

private:
    void apply();
    std::unique_ptr<AudioVoice[]> voices_;
    std::vector<EngineSoundMix> mix_;
    std::size_t voiceCount_ = 0;
    float reverseMix_ = 0;
};

void registerEngineSoundTypes();

}  // namespace rb
