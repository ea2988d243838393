#pragma once
// Engine-sound player: recorded engine loops, each made at a known rpm, blended by the
// current rpm. Between two neighbouring layers the sound crossfades with equal power;
// each audible layer is pitched by rpm / its recorded rpm. Below the lowest layer its
// pitch and volume fall with the rpm, so an engine winding down to 0 fades out; above
// the highest, that layer alone keeps rising in pitch up to maxPitch.
// The vehicle writes engineRpm each frame; the player reads it after the frame steps.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/audio.h"
#include "platform/engine/scene.h"

namespace rb {

struct EngineSoundLayer {
    AudioClip* clip = nullptr;  ///< a seamless loop
    float rpm = 1000;           ///< rev/min the loop was recorded at: it plays at pitch 1 there
    float volume = 1;           ///< 0..1
    static void describe(RecordBuilder<EngineSoundLayer>& t);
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
    float engineRpm = 0;                   ///< rev/min, the current engine speed

    // Gain (layer volume included, player volume not) and pitch of each of `count`
    // layers sorted by rpm.
    static void blend(const EngineSoundLayer* sorted, std::size_t count, float rpm, float minPitch,
                      float maxPitch, EngineSoundMix* out);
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
};

void registerEngineSoundTypes();

}  // namespace rb
