// The committed clips: regenerating them gives the same sound, and each one loads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/engine_sound.h"
#include "runtime/audio/wav.h"
#include "tests/support/harness.h"

namespace {
// Checks the committed sound clips and the content that plays them. One test runs the generator
// into a temporary directory and compares its output with the committed files sample by sample,
// the next measures the seam of the looping clips, and the last loads the mixer and the engine
// templates through the engine. The two name lists drive all of this: engineClips combines them
// into file names, the other lists build on that, and kFamilies also names the templates.
const char* kFamilies[] = {"petrol_small", "petrol_big", "diesel"};
const char* kLayers[] = {"idle", "low", "mid", "high", "limiter"};

// Three families times five layers gives 15 names, such as engine_diesel_idle.wav. A name added to
// either list enters both the regeneration and the seam test.
std::vector<std::string> engineClips() {
    std::vector<std::string> v;
    for (const char* f : kFamilies)
        for (const char* l : kLayers) v.push_back(std::string("engine_") + f + "_" + l + ".wav");
    return v;
}

// 14 fixed names plus the 15 engine clips make 29. A clip left out here is not compared with its
// regenerated copy.
std::vector<std::string> allClips() {
    std::vector<std::string> v = {"coin.wav", "click.wav", "impact.wav", "music.wav", "menu_music.wav",
                                  "reverse_whine.wav", "skid.wav", "rumble.wav", "knock.wav", "gear.wav", "panel_open.wav",
                                  "panel_close.wav", "denied.wav", "purchase.wav"};
    for (auto& e : engineClips()) v.push_back(e);
    return v;
}
}  // namespace

TEST(Clips, RegenerationMatchesTheCommittedFiles) {
    rbtest::TempDir dir;
    std::string cmd = std::string(RB_MAKE_CLIPS) + " " + dir.path();
    // A non-zero exit status stops the test here, before any generated file is read.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    for (const std::string& clip : allClips()) {
        const char* name = clip.c_str();
        rb::WavData fresh, committed;
        std::string err;
        ASSERT_TRUE(rb::readWavFile(dir.path() + "/" + name, fresh, err)) << name << ": " << err;
        ASSERT_TRUE(rb::readWavFile(std::string(RB_CONTENT) + "/audio/" + name, committed, err)) << name << ": " << err;
        EXPECT_EQ(committed.channels, 1) << name;
        EXPECT_EQ(committed.sampleRate, 22050) << name;
        // Must stop the test on a mismatch: the loop below indexes both clips by the fresh one's
        // length and would run past the end of a shorter committed clip.
        ASSERT_EQ(fresh.samples.size(), committed.samples.size()) << name;
        // Another maths library may round a sample the other way; nothing more.
        int worst = 0;
        for (std::size_t i = 0; i < fresh.samples.size(); ++i)
            worst = std::max(worst, std::abs(fresh.samples[i] - committed.samples[i]));
        // A fresh 120 against a committed 121 passes; against 122 it fails.
        EXPECT_LE(worst, 1) << name;
    }
}

TEST(Clips, LoopsJoinWithoutAClick) {
    // The jump from the last sample back to the first is no bigger than the loop's own
    // sample-to-sample steps.
    std::vector<std::string> loops = engineClips();
    for (const char* l : {"music.wav", "menu_music.wav", "reverse_whine.wav", "skid.wav", "rumble.wav"}) loops.push_back(l);
    for (const std::string& loop : loops) {
        const char* name = loop.c_str();
        rb::WavData w;
        std::string err;
        ASSERT_TRUE(rb::readWavFile(std::string(RB_CONTENT) + "/audio/" + name, w, err)) << err;
        int maxStep = 0;
        for (std::size_t i = 1; i < w.samples.size(); ++i)
            maxStep = std::max(maxStep, std::abs(w.samples[i] - w.samples[i - 1]));
        // With a largest inner step of 900, a seam jump of 850 passes and one of 1000 fails.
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
    for (const char* family : kFamilies) {
        std::vector<rb::LoadError> errors;
        std::string path = std::string("templates/audio/engine_") + family + ".json";
        rb::Template* t = h.engine().loadTemplate(path, errors);
        ASSERT_NE(t, nullptr) << path;
        // A template can load and still report errors, so each one is turned into a failure even
        // though t is not null.
        for (auto& e : errors) ADD_FAILURE() << e.str();
        auto* p = t->root().get<rb::EngineSoundPlayer>();
        ASSERT_NE(p, nullptr) << path;
        // idle, low, medium and high load, the rev limit and the reverse whine
        ASSERT_EQ(p->layers.size(), 6u) << path;
        int limiters = 0, reverses = 0;
        for (auto& l : p->layers) {
            ASSERT_NE(l.clip, nullptr);
            // A clip that could not be read is still a non-null placeholder, so the null check
            // alone would let a missing file through.
            EXPECT_FALSE(l.clip->placeholder()) << l.clip->path();
            limiters += l.role == "limiter";
            reverses += l.role == "reverse";
        }
        EXPECT_EQ(limiters, 1) << path;
        EXPECT_EQ(reverses, 1) << path;
    }
}
