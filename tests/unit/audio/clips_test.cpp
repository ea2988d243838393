// The committed clips: regenerating them gives the same sound, and each one loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine_sound.h"
#include "runtime/audio/wav.h"
#include "tests/support/harness.h"

namespace {
const char* kClips[] = {"coin.wav", "click.wav", "impact.wav", "music.wav",
                        "engine_idle.wav", "engine_low.wav", "engine_mid.wav", "engine_high.wav"};
}

TEST(Clips, RegenerationMatchesTheCommittedFiles) {
    rbtest::TempDir dir;
    std::string cmd = std::string(RB_MAKE_CLIPS) + " " + dir.path();
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const char* name : kClips) {
        rb::WavData fresh, committed;
        std::string err;
        ASSERT_TRUE(rb::readWavFile(dir.path() + "/" + name, fresh, err)) << name << ": " << err;
        ASSERT_TRUE(rb::readWavFile(std::string(RB_CONTENT) + "/audio/" + name, committed, err)) << name << ": " << err;
        EXPECT_EQ(committed.channels, 1) << name;
        EXPECT_EQ(committed.sampleRate, 22050) << name;
        ASSERT_EQ(fresh.samples.size(), committed.samples.size()) << name;
        // Another maths library may round a sample the other way; nothing more.
        int worst = 0;
        for (std::size_t i = 0; i < fresh.samples.size(); ++i)
            worst = std::max(worst, std::abs(fresh.samples[i] - committed.samples[i]));
        EXPECT_LE(worst, 1) << name;
    }
}

TEST(Clips, LoopsJoinWithoutAClick) {
    // The jump from the last sample back to the first is no bigger than the loop's own
    // sample-to-sample steps.
    for (const char* name : {"music.wav", "engine_idle.wav", "engine_low.wav", "engine_mid.wav", "engine_high.wav"}) {
        rb::WavData w;
        std::string err;
        ASSERT_TRUE(rb::readWavFile(std::string(RB_CONTENT) + "/audio/" + name, w, err)) << err;
        int maxStep = 0;
        for (std::size_t i = 1; i < w.samples.size(); ++i)
            maxStep = std::max(maxStep, std::abs(w.samples[i] - w.samples[i - 1]));
        EXPECT_LE(std::abs(w.samples.front() - w.samples.back()), maxStep) << name;
    }
}

TEST(Clips, ShippedMixerAndEngineSoundLoad) {
    rbtest::Harness h;  // the game's own content
    std::string err;
    auto* m = dynamic_cast<rb::AudioMixer*>(h.engine().loadAsset("AudioMixer", "audio/mixer.json", err));
    ASSERT_NE(m, nullptr) << err;
    float db = 1;
    EXPECT_TRUE(m->getFloat("sounds", db));
    EXPECT_TRUE(m->getFloat("musics", db));
    std::vector<rb::LoadError> errors;
    rb::Template* t = h.engine().loadTemplate("templates/audio/engine_sound.json", errors);
    ASSERT_NE(t, nullptr);
    for (auto& e : errors) ADD_FAILURE() << e.str();
    auto* p = t->root().get<rb::EngineSoundPlayer>();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->layers.size(), 4u);
    for (auto& l : p->layers) {
        ASSERT_NE(l.clip, nullptr);
        EXPECT_FALSE(l.clip->placeholder()) << l.clip->path();
    }
}
