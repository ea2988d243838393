#include "platform/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/app.h"
#include "runtime/audio/voice.h"

namespace rb {

void EngineSoundLayer::describe(RecordBuilder<EngineSoundLayer>& t) {
    t.field("clip", &EngineSoundLayer::clip).require();
    t.field("rpm", &EngineSoundLayer::rpm).range(1, 100000);
    t.field("volume", &EngineSoundLayer::volume).range(0, 1);
}

void EngineSoundPlayer::describe(TypeBuilder<EngineSoundPlayer>& t) {
    t.field("layers", &EngineSoundPlayer::layers);
    t.field("mixer", &EngineSoundPlayer::mixer);
    t.field("output", &EngineSoundPlayer::output);
    t.field("volume", &EngineSoundPlayer::volume).range(0, 1);
    t.field("minPitch", &EngineSoundPlayer::minPitch).range(0.05, 8);
    t.field("maxPitch", &EngineSoundPlayer::maxPitch).range(0.05, 8);
    t.field("spatial", &EngineSoundPlayer::spatial);
    t.field("minDistance", &EngineSoundPlayer::minDistance).range(0.001, 100000);
    t.field("maxDistance", &EngineSoundPlayer::maxDistance).range(0.001, 100000);
    t.field("engineRpm", &EngineSoundPlayer::engineRpm).range(0, 100000);
}

void registerEngineSoundTypes() { registerComponent<EngineSoundPlayer>("EngineSoundPlayer"); }

EngineSoundPlayer::EngineSoundPlayer() = default;
EngineSoundPlayer::~EngineSoundPlayer() = default;

void EngineSoundPlayer::blend(const EngineSoundLayer* l, std::size_t n, float rpm, float minPitch,
                              float maxPitch, EngineSoundMix* out) {
    if (n == 0) return;
    float r = std::isfinite(rpm) ? std::max(rpm, 0.0f) : 0.0f;
    auto pitchAt = [&](std::size_t i) { return std::clamp(r / l[i].rpm, minPitch, maxPitch); };
    for (std::size_t i = 0; i < n; ++i) out[i] = {0.0f, pitchAt(i)};
    if (r <= l[0].rpm) {
        out[0].gain = l[0].volume * (r / l[0].rpm);
        return;
    }
    if (r >= l[n - 1].rpm) {
        out[n - 1].gain = l[n - 1].volume;
        return;
    }
    std::size_t i = 0;
    while (r > l[i + 1].rpm) ++i;
    float span = l[i + 1].rpm - l[i].rpm;
    float t = span > 0 ? (r - l[i].rpm) / span : 1.0f;
    // Equal power: the loudness stays level through the crossfade of two unrelated loops.
    constexpr float kQuarter = 1.5707963f;
    out[i].gain = l[i].volume * std::cos(t * kQuarter);
    out[i + 1].gain = l[i + 1].volume * std::sin(t * kQuarter);
}

void EngineSoundPlayer::onCreate() {
    for (std::size_t i = 0; i < layers.size(); ++i)
        if (!layers[i].clip) logWarn("audio", node().path() + ": engine layer " + std::to_string(i) + " has no clip");
    std::stable_sort(layers.begin(), layers.end(),
                     [](const EngineSoundLayer& a, const EngineSoundLayer& b) { return a.rpm < b.rpm; });
    if (minPitch > maxPitch) std::swap(minPitch, maxPitch);
    voiceCount_ = layers.size();
    voices_ = std::make_unique<AudioVoice[]>(voiceCount_);
    mix_.assign(voiceCount_, {});
}

void EngineSoundPlayer::onEnable() {
    int group = mixer ? mixer->findGroup(output) : -1;
    if (mixer && group < 0) logWarn("audio", node().path() + ": mixer " + mixer->path() + " has no group '" + output + "'");
    apply();
    for (std::size_t i = 0; i < voiceCount_; ++i) {
        AudioVoice& v = voices_[i];
        v.clip = layers[i].clip;
        v.loop = true;
        v.mixer = mixer;
        v.group = group;
        v.node = &node();
        // Every layer runs all the time, silent ones at gain 0, so a crossfade never
        // restarts a loop from its beginning.
        if (v.clip) v.play();
    }
}

void EngineSoundPlayer::apply() {
    if (voiceCount_ == 0) return;
    blend(layers.data(), voiceCount_, engineRpm, minPitch, maxPitch, mix_.data());
    for (std::size_t i = 0; i < voiceCount_; ++i) {
        AudioVoice& v = voices_[i];
        v.volume = mix_[i].gain * volume;
        v.pitch = mix_[i].pitch;
        v.spatial = spatial;
        v.minDistance = minDistance;
        v.maxDistance = maxDistance;
    }
}

void EngineSoundPlayer::onAfterFrame() { apply(); }

void EngineSoundPlayer::onDisable() {
    for (std::size_t i = 0; i < voiceCount_; ++i) voices_[i].stop();
}

bool EngineSoundPlayer::isPlaying() const {
    for (std::size_t i = 0; i < voiceCount_; ++i)
        if (voices_[i].isPlaying()) return true;
    return false;
}

}  // namespace rb
