// The engine-sound player: how the layers share the sound as rpm moves, and what the
// device then plays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "platform/engine_sound.h"
#include "tests/unit/audio/audio_fixture.h"

using namespace audiotest;

namespace {
std::vector<rb::EngineSoundLayer> threeLayers() {
    std::vector<rb::EngineSoundLayer> l(3);
    l[0].rpm = 1000;
    l[1].rpm = 2000;
    l[2].rpm = 4000;
    return l;
}
}  // namespace

TEST(EngineSound, BlendByRpm) {
    auto l = threeLayers();
    const float h = std::sqrt(0.5f);
    struct Case { float rpm; float gain[3]; float pitch[3]; };
    const Case cases[] = {
        {0,     {0, 0, 0},       {0.5f, 0.5f, 0.5f}},   // stopped: silent
        {500,   {0.5f, 0, 0},    {0.5f, 0.5f, 0.5f}},   // winding down fades the lowest layer
        {1000,  {1, 0, 0},       {1, 0.5f, 0.5f}},      // on a layer's rpm: that layer alone, unpitched
        {1500,  {h, h, 0},       {1.5f, 0.75f, 0.5f}},  // halfway: equal power
        {2000,  {0, 1, 0},       {2, 1, 0.5f}},
        {3000,  {0, h, h},       {2, 1.5f, 0.75f}},
        {4000,  {0, 0, 1},       {2, 2, 1}},
        {6000,  {0, 0, 1},       {2, 2, 1.5f}},         // above the top: it alone rises in pitch
        {12000, {0, 0, 1},       {2, 2, 2}},            // up to maxPitch
        {-300,  {0, 0, 0},       {0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        rb::EngineSoundMix m[3];
        rb::EngineSoundPlayer::blend(l.data(), 3, c.rpm, 0.5f, 2.0f, m);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(m[i].gain, c.gain[i], 1e-5) << "rpm " << c.rpm << " layer " << i;
            EXPECT_NEAR(m[i].pitch, c.pitch[i], 1e-5) << "rpm " << c.rpm << " layer " << i;
        }
    }
}

TEST(EngineSound, LoudnessHoldsAndHandsOverSmoothlyAsRpmRises) {
    auto l = threeLayers();
    l[1].volume = 0.8f;
    rb::EngineSoundMix prev[3];
    rb::EngineSoundPlayer::blend(l.data(), 3, 1000, 0.5f, 2.0f, prev);
    for (float rpm = 1010; rpm <= 4000; rpm += 10) {
        rb::EngineSoundMix m[3];
        rb::EngineSoundPlayer::blend(l.data(), 3, rpm, 0.5f, 2.0f, m);
        float power = 0;
        for (int i = 0; i < 3; ++i) {
            power += m[i].gain * m[i].gain;
            EXPECT_LT(std::fabs(m[i].gain - prev[i].gain), 0.03f) << "jump at " << rpm << " layer " << i;
            prev[i] = m[i];
        }
        // Between 1 (layers 0, 2) and 0.8² (layer 1): never a dip through a crossfade.
        EXPECT_GE(power, 0.64f - 1e-4f) << rpm;
        EXPECT_LE(power, 1.0f + 1e-4f) << rpm;
    }
}

TEST(EngineSound, LoadLimiterAndReverseShareTheNote) {
    // idle 1000, two load layers, a limiter made at 5000, a reverse whine made at 3000.
    std::vector<rb::EngineSoundLayer> l(5);
    const float rpms[5] = {1000, 2000, 4000, 5000, 3000};
    const rb::EngineLayerRole roles[5] = {rb::EngineLayerRole::Rpm, rb::EngineLayerRole::Rpm, rb::EngineLayerRole::Rpm,
                                          rb::EngineLayerRole::Limiter, rb::EngineLayerRole::Reverse};
    for (int i = 0; i < 5; ++i) l[i].rpm = rpms[i], l[i].kind = roles[i];
    std::stable_sort(l.begin(), l.end(), [](auto& a, auto& b) { return a.rpm < b.rpm; });  // as the player keeps them
    // Sorted: 0 idle 1000, 1 low 2000, 2 reverse 3000, 3 high 4000, 4 limiter 5000.
    const float h = std::sqrt(0.5f);
    struct Case { const char* what; float rpm, load, reverse; float gain[5]; };
    const Case cases[] = {
        {"idle off the throttle is idle", 1000, 0, 0, {1, 0, 0, 0, 0}},
        {"full load between the load layers", 3000, 1, 0, {0, h, 0, h, 0}},
        {"coasting drops the load layers", 3000, 0, 0, {0, h * 0.6f, 0, h * 0.6f, 0}},
        {"half load", 2000, 0.5f, 0, {0, 0.8f, 0, 0, 0}},
        {"reversing adds the whine by rpm", 1500, 1, 1, {h, h, 0.5f, 0, 0}},
        {"below the limiter's band", 4600, 1, 0, {0, 0, 0, 1, 0}},
        {"halfway into the band", 4850, 1, 0, {0, 0, 0, 0.75f, 0.5f}},
        {"on the limit", 5000, 1, 0, {0, 0, 0, 0.5f, 1}},
        {"not a number", std::nanf(""), 1, 0, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        rb::EngineSoundMix m[5];
        rb::EngineSoundPlayer::blend(l.data(), 5, rb::EngineSoundInput{c.rpm, c.load, c.reverse}, 0.3f, 2.5f, 0.6f, m);
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(m[i].gain, c.gain[i], 1e-4) << c.what << ", layer " << i;
            if (std::isfinite(c.rpm)) {
                EXPECT_NEAR(m[i].pitch, std::clamp(c.rpm / l[i].rpm, 0.3f, 2.5f), 1e-5) << c.what;
            }
        }
    }
}

TEST(EngineSound, PlaysTheBlendAndStopsWithItsNode) {
    // Layers are pure tones: 200 Hz recorded at 1000 rpm, 400 Hz at 2000, 800 Hz at 4000,
    // so every layer sounds at 200 Hz × rpm / 1000 and the rendered pitch follows rpm.
    AudioScene s;
    ASSERT_TRUE(s.start());
    rb::Node* n = s.harness().node("/Engine");
    n->setActive(true);
    auto* p = n->get<rb::EngineSoundPlayer>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->layers.size(), 3u);
    EXPECT_EQ(p->layers[0].rpm, 1000);  // sorted on creation
    const double one = 0.5 / std::sqrt(2.0);
    struct Case { float rpm; double rms; };
    const Case cases[] = {
        {1000, one}, {2000, one}, {4000, one}, {6000, one},
        // Two layers at 0.707 each: these test tones run in phase, so their amplitudes
        // add (recordings, being unrelated, add in power and hold the level).
        {3000, one * std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        p->engineRpm = c.rpm;
        auto out = s.listen(0.5);
        EXPECT_NEAR(frequency(out), 200.0 * c.rpm / 1000, 200.0 * c.rpm / 1000 * 0.02) << "rpm " << c.rpm;
        EXPECT_NEAR(rms(out), c.rms, c.rms * 0.03) << "rpm " << c.rpm;
    }
    // Through its mixer group: the parent "sounds" silences it.
    s.mixer().setFloat("sounds", -80);
    EXPECT_LT(peak(s.listen(0.2)), 1e-6);
    s.mixer().setFloat("sounds", 0);
    EXPECT_GT(rms(s.listen(0.2)), 0.3);
    n->setActive(false);  // the end of a run
    EXPECT_FALSE(p->isPlaying());
    EXPECT_LT(peak(s.listen(0.2)), 1e-6);
}
