/*
 * Plays an engine as a set of looped recordings, each made at a known rpm, running together with
 * their gains and pitches changed every frame. Setup turns role names into kinds, sorts the layers
 * by rpm and creates one voice per layer; enabling configures and starts the voices. After each
 * frame the reverse amount is ramped, then a pure mixing function turns rpm, load and reverse into
 * a gain and pitch per layer, which are copied to the voices. Layers, mix entries and voices share
 * one index, so their order must stay in step.
 */
#include "platform/engine_sound.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/app.h"
#include "platform/engine/time.h"
#include "runtime/audio/voice.h"

namespace rb {

void EngineSoundLayer::describe(RecordBuilder<EngineSoundLayer>& t) {
    t.field("clip", &EngineSoundLayer::clip).require();
    // The mixing divides by this value, so it must stay above zero.
    t.field("rpm", &EngineSoundLayer::rpm).range(1, 100000);
    t.field("volume", &EngineSoundLayer::volume).range(0, 1);
    t.field("role", &EngineSoundLayer::role);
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
    t.field("coastVolume", &EngineSoundPlayer::coastVolume).range(0, 1);
    t.field("engineRpm", &EngineSoundPlayer::engineRpm).range(0, 100000);
    t.field("engineLoad", &EngineSoundPlayer::engineLoad).range(0, 1);
    t.field("reversing", &EngineSoundPlayer::reversing);
    t.field("hold", &EngineSoundPlayer::hold);
}

void registerEngineSoundTypes() { registerComponent<EngineSoundPlayer>("EngineSoundPlayer"); }

EngineSoundPlayer::EngineSoundPlayer() = default;
EngineSoundPlayer::~EngineSoundPlayer() = default;

// Expects layers sorted by ascending rpm, their kinds already resolved, minPitch no greater than
// maxPitch, and room for n results in out. With n zero, out is left untouched. Non-finite inputs
// count as 0.
void EngineSoundPlayer::blend(const EngineSoundLayer* l, std::size_t n, const EngineSoundInput& in, float minPitch,
                              float maxPitch, float coastVolume, EngineSoundMix* out) {
    if (n == 0) return;
    auto finite01 = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
    const float r = std::isfinite(in.rpm) ? std::max(in.rpm, 0.0f) : 0.0f;
    const float load = finite01(in.load);
    const float reverse = finite01(in.reverse);
    // A loop recorded at 3000 rpm plays at pitch 1.5 when the engine turns at 4500, unless the
    // limits cut that short.
    auto pitchAt = [&](std::size_t i) { return std::clamp(r / l[i].rpm, minPitch, maxPitch); };
    for (std::size_t i = 0; i < n; ++i) out[i] = {0.0f, pitchAt(i)};

    // The limiter takes over from the stack as the rpm reaches it.
    float limit = 0;
    for (std::size_t i = 0; i < n; ++i)
        if (l[i].kind == EngineLayerRole::Limiter) {
            // Fades in over the last 6% below the layer's rpm: for a limiter at 7000 it starts at
            // 6580, is half in at 6790 and full from 7000 up.
            float g = std::clamp((r - 0.94f * l[i].rpm) / (0.06f * l[i].rpm), 0.0f, 1.0f);
            out[i].gain = l[i].volume * g;
            limit = std::max(limit, g);
        } else if (l[i].kind == EngineLayerRole::Reverse) {
            // The rpm factor keeps the reverse layer quiet at low revs, reaching full level at its
            // recorded rpm.
            out[i].gain = l[i].volume * reverse * std::min(1.0f, r / l[i].rpm);
        }

    // The stack: the rpm layers in rpm order, skipping the others.
    std::size_t first = n, last = n;
    for (std::size_t i = 0; i < n; ++i)
        if (l[i].kind == EngineLayerRole::Rpm) {
            if (first == n) first = i;
            last = i;
        }
    // Without rpm layers, the limiter and reverse gains set above still stand.
    if (first == n) return;
    const float stack = 1.0f - 0.5f * limit;
    // Off the throttle the layers drop to coastVolume: with 0.4 and half load, the factor is 0.4 +
    // 0.6 * 0.5 = 0.7.
    const float onLoad = coastVolume + (1.0f - coastVolume) * load;
    // The lowest rpm layer ignores load, so idling is not dimmed by a released throttle.
    auto put = [&](std::size_t i, float g) { out[i].gain = l[i].volume * g * stack * (i == first ? 1.0f : onLoad); };
    if (r <= l[first].rpm) {
        // Below the lowest layer its gain falls linearly with rpm, reaching silence at 0.
        put(first, r / l[first].rpm);
        return;
    }
    if (r >= l[last].rpm) {
        put(last, 1.0f);
        return;
    }
    std::size_t i = first, next = first;
    // Finds the two neighbouring rpm layers around r. The search cannot run past the array,
    // because r is below the last rpm layer here.
    for (;;) {
        next = i + 1;
        while (l[next].kind != EngineLayerRole::Rpm) ++next;
        if (r <= l[next].rpm) break;
        i = next;
    }
    float span = l[next].rpm - l[i].rpm;
    float t = span > 0 ? (r - l[i].rpm) / span : 1.0f;
    // Equal power: the loudness stays level through the crossfade of two unrelated loops.
    constexpr float kQuarter = 1.5707963f;
    // At 2000 rpm between layers at 1000 and 3000, t is 0.5 and both weights are about 0.71, whose
    // squares add up to 1.
    put(i, std::cos(t * kQuarter));
    put(next, std::sin(t * kQuarter));
}

void EngineSoundPlayer::onCreate() {
    for (std::size_t i = 0; i < layers.size(); ++i) {
        EngineSoundLayer& l = layers[i];
        if (!l.clip) logWarn("audio", node().path() + ": engine layer " + std::to_string(i) + " has no clip");
        if (l.role == "rpm") l.kind = EngineLayerRole::Rpm;
        else if (l.role == "limiter") l.kind = EngineLayerRole::Limiter;
        else if (l.role == "reverse") l.kind = EngineLayerRole::Reverse;
        else {
            logError("audio", node().path() + ": engine layer " + std::to_string(i) + ": unknown role '" + l.role +
                                  "' (expected rpm, limiter or reverse); played as an rpm layer");
            l.kind = EngineLayerRole::Rpm;
        }
    }
    // Sorting comes after the messages above, so the layer numbers they print match the order as
    // configured. Layers with equal rpm keep that order.
    std::stable_sort(layers.begin(), layers.end(),
                     [](const EngineSoundLayer& a, const EngineSoundLayer& b) { return a.rpm < b.rpm; });
    // std::clamp is undefined when its lower bound exceeds the upper one.
    if (minPitch > maxPitch) std::swap(minPitch, maxPitch);
    // Later loops use this count to index the layers too, so the list must not shrink or be
    // reordered after this point.
    voiceCount_ = layers.size();
    voices_ = std::make_unique<AudioVoice[]>(voiceCount_);
    mix_.assign(voiceCount_, {});
}

void EngineSoundPlayer::onEnable() {
    int group = mixer ? mixer->findGroup(output) : -1;
    if (mixer && group < 0) logWarn("audio", node().path() + ": mixer " + mixer->path() + " has no group '" + output + "'");
    // Starts at the end value, so enabling while already reversing does not fade in.
    reverseMix_ = reversing ? 1.0f : 0.0f;
    // Sets gains and pitches before play, so the voices do not start with stale values.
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
    blend(layers.data(), voiceCount_, EngineSoundInput{engineRpm, engineLoad, reverseMix_}, minPitch, maxPitch,
          coastVolume, mix_.data());
    for (std::size_t i = 0; i < voiceCount_; ++i) {
        AudioVoice& v = voices_[i];
        // Holding only mutes: the loops keep running and pick up in place when released.
        v.volume = hold ? 0.0f : mix_[i].gain * volume;
        v.pitch = mix_[i].pitch;
        v.spatial = spatial;
        v.minDistance = minDistance;
        v.maxDistance = maxDistance;
    }
}

void EngineSoundPlayer::onAfterFrame() {
    // Real time: the whine fades the same at any time scale, as the rest of the audio.
    float step = std::clamp(rb::time().unscaledDeltaTime() / 0.2f, 0.0f, 1.0f);
    // A full fade takes 0.2 s: a 0.05 s frame moves it by 0.25. It must run before the mix is
    // applied, or the sound would lag a frame.
    reverseMix_ = reversing ? std::min(1.0f, reverseMix_ + step) : std::max(0.0f, reverseMix_ - step);
    apply();
}

void EngineSoundPlayer::onDisable() {
    for (std::size_t i = 0; i < voiceCount_; ++i) voices_[i].stop();
}

bool EngineSoundPlayer::isPlaying() const {
    // Asks the voices rather than the gains, so being held or silent does not by itself make this
    // false.
    for (std::size_t i = 0; i < voiceCount_; ++i)
        if (voices_[i].isPlaying()) return true;
    return false;
}

}  // namespace rb
