// What the sources play, measured on the mono loopback device: pitch, levels through the
// mixer, one-shots and loops, pausing, disabling, distance, and a missing clip.
#include <gtest/gtest.h>

#include "platform/engine/time.h"
#include "tests/unit/audio/audio_fixture.h"

using namespace audiotest;

namespace {
// RMS of the 0.5-peak test tone.
const double kToneRms = 0.5 / std::sqrt(2.0);
}

TEST(AudioPlayback, PitchScalesTheFrequency) {
    AudioScene s;
    ASSERT_TRUE(s.start());
    auto& tone = s.source("/Tone");
    for (float pitch : {1.0f, 2.0f, 0.5f}) {
        tone.pitch = pitch;
        tone.play();
        auto out = s.listen(0.5);
        EXPECT_NEAR(frequency(out), 441.0 * pitch, 441.0 * pitch * 0.01) << "pitch " << pitch;
    }
    // A pitch written while playing applies from the next frame, without a restart.
    tone.pitch = 2;
    tone.play();
    s.listen(0.1);
    tone.pitch = 1;
    EXPECT_NEAR(frequency(s.listen(0.5)), 441.0, 5.0);
}

TEST(AudioPlayback, GroupVolumesInDecibels) {
    AudioScene s;
    ASSERT_TRUE(s.start());
    s.source("/Tone").play();
    struct Case { const char* param; float db; double expectedRms; };
    const Case cases[] = {
        {"sounds", 0, kToneRms},                      // the clip's own level
        {"sounds", -6.0206f, kToneRms / 2},           // half amplitude
        {"sounds", -80, 0},                           // silence
        {"sounds", 0, kToneRms},                      // and back: the change is not one-way
        {"master", -80, 0},                           // a parent silences its children
        {"master", 0, kToneRms},
        {"musics", -80, kToneRms},                    // another group leaves this one alone
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(s.mixer().setFloat(c.param, c.db)) << c.param;
        auto out = s.listen(0.25);
        if (c.expectedRms == 0) EXPECT_LT(peak(out), 1e-6) << c.param << " at " << c.db << " dB";
        else EXPECT_NEAR(rms(out), c.expectedRms, c.expectedRms * 0.03) << c.param << " at " << c.db << " dB";
    }
}

TEST(AudioPlayback, SourceVolumeAndTwoSourcesAdd) {
    AudioScene s;
    ASSERT_TRUE(s.start());
    auto& tone = s.source("/Tone");
    tone.volume = 0.5f;
    tone.play();
    EXPECT_NEAR(rms(s.listen(0.25)), kToneRms / 2, kToneRms * 0.02);
    // The same tone started in step on two sources doubles the amplitude.
    tone.volume = 1;
    auto& music = s.source("/Music");
    tone.play();
    music.play();
    EXPECT_NEAR(rms(s.listen(0.25)), 2 * kToneRms, 2 * kToneRms * 0.03);
    EXPECT_TRUE(s.mixer().setFloat("musics", -80));
    EXPECT_NEAR(rms(s.listen(0.25)), kToneRms, kToneRms * 0.03);
}

TEST(AudioPlayback, OneShotEndsAndLoopKeepsGoing) {
    AudioScene s;
    ASSERT_TRUE(s.start());
    auto& blip = s.source("/Blip");  // 0.1 s
    auto& tone = s.source("/Tone");  // 1 s, looping
    blip.play();
    tone.play();
    EXPECT_TRUE(blip.isPlaying());
    s.listen(0.05, 0);
    EXPECT_TRUE(blip.isPlaying());
    s.listen(0.1, 0);
    EXPECT_FALSE(blip.isPlaying());
    s.listen(1.5, 0);
    EXPECT_TRUE(tone.isPlaying());
    tone.stop();
    EXPECT_FALSE(tone.isPlaying());
    EXPECT_LT(peak(s.listen(0.1)), 1e-6);
    // Looping off, pitch 1, play once: the coin sound's last ring.
    blip.loop = true;
    blip.pitch = 2;
    blip.play();
    s.listen(0.3, 0);
    EXPECT_TRUE(blip.isPlaying());
    blip.pitch = 1;
    blip.loop = false;
    blip.play();
    s.listen(0.12, 0);
    EXPECT_FALSE(blip.isPlaying());
}

TEST(AudioPlayback, PlayOnAwakeAndDeactivationSilences) {
    AudioScene s(R"(, {"name": "Hum", "components": [{"type": "AudioSource", "clip": "audio/tone441.wav",
                     "loop": true, "playOnAwake": true}]})");
    ASSERT_TRUE(s.start());
    auto& hum = s.source("/Hum");
    EXPECT_TRUE(hum.isPlaying());
    EXPECT_NEAR(rms(s.listen(0.2)), kToneRms, kToneRms * 0.03);
    s.harness().node("/Hum")->setActive(false);
    EXPECT_FALSE(hum.isPlaying());
    EXPECT_LT(peak(s.listen(0.2)), 1e-6);
    s.harness().node("/Hum")->setActive(true);  // awakes again
    EXPECT_NEAR(rms(s.listen(0.2)), kToneRms, kToneRms * 0.03);
}

TEST(AudioPlayback, PauseHoldsEverythingAndTimeScaleDoesNot) {
    AudioScene s;
    ASSERT_TRUE(s.start());
    auto& tone = s.source("/Tone");
    auto& blip = s.source("/Blip");
    tone.play();
    rb::time().setTimeScale(0);  // the pause panel: sound goes on
    EXPECT_NEAR(rms(s.listen(0.2)), kToneRms, kToneRms * 0.03);
    rb::audio().setPaused(true);
    blip.play();  // started during the pause: waits for the resume
    auto held = s.listen(0.3);
    EXPECT_LT(peak(held), 1e-6);
    EXPECT_TRUE(tone.isPlaying());
    EXPECT_TRUE(blip.isPlaying());  // held, not over: 0.3 s is past its length
    rb::audio().setPaused(false);
    s.listen(0.05, 0);
    EXPECT_TRUE(blip.isPlaying());   // it starts only now
    s.listen(0.1, 0);
    EXPECT_FALSE(blip.isPlaying());
    EXPECT_NEAR(rms(s.listen(0.2)), kToneRms, kToneRms * 0.03);
}

TEST(AudioPlayback, AnUnfocusedWindowIsSilentAndAnAdsHoldOutlastsIt) {
    AudioScene s;
    ASSERT_TRUE(s.start());
    auto& tone = s.source("/Tone");
    tone.loop = true;
    tone.play();
    rb::Engine& e = s.harness().engine();
    e.setFocus(false);
    EXPECT_LT(peak(s.listen(0.2)), 1e-6) << "unfocused";
    EXPECT_FALSE(rb::audio().paused()) << "nobody asked for a pause";
    e.setFocus(true);
    EXPECT_NEAR(rms(s.listen(0.2)), kToneRms, kToneRms * 0.03) << "focus back";
    // A full-screen ad holds the sound; the window leaving and coming back keeps it held.
    rb::audio().setPaused(true);
    e.setFocus(false);
    e.setFocus(true);
    EXPECT_LT(peak(s.listen(0.2)), 1e-6) << "the ad is still up";
    rb::audio().setPaused(false);
    EXPECT_NEAR(rms(s.listen(0.2)), kToneRms, kToneRms * 0.03) << "the ad closed";
}

TEST(AudioPlayback, LostFocusAndAnAdPauseHoldSoundEachUntilBothLetGo) {
    AudioScene s;
    ASSERT_TRUE(s.start());
    auto& tone = s.source("/Tone");
    tone.play();
    rb::Engine& e = s.harness().engine();
    e.setFocus(false);
    EXPECT_LT(peak(s.listen(0.2)), 1e-6);
    rb::audio().setPaused(true);  // an ad comes up while the window is away
    e.setFocus(true);
    EXPECT_LT(peak(s.listen(0.2)), 1e-6) << "the ad still holds the sound";
    EXPECT_TRUE(rb::audio().paused());
    e.setFocus(false);
    rb::audio().setPaused(false);  // the ad closes while the window is away
    EXPECT_LT(peak(s.listen(0.2)), 1e-6) << "lost focus still holds the sound";
    EXPECT_FALSE(rb::audio().paused()) << "the ad's own flag is its own";
    e.setFocus(true);
    EXPECT_NEAR(rms(s.listen(0.2)), kToneRms, kToneRms * 0.03);
    EXPECT_TRUE(tone.isPlaying());
}

TEST(AudioPlayback, PositionalSoundFadesWithDistance) {
    AudioScene s;
    ASSERT_TRUE(s.start());
    auto& far = s.source("/Far");  // minDistance 2, maxDistance 4, listener at the origin
    rb::Node* n = s.harness().node("/Far");
    far.play();
    struct Case { float distance; double gain; };
    const Case cases[] = {
        {1, 1.0},    // inside minDistance: full level
        {2, 1.0},
        {4, 0.5},    // twice minDistance: half
        {16, 0.5},   // beyond maxDistance: no quieter than at it
    };
    for (const Case& c : cases) {
        n->setPosition({0, 0, c.distance});
        EXPECT_NEAR(rms(s.listen(0.2)), kToneRms * c.gain, kToneRms * 0.03) << "distance " << c.distance;
    }
    // 2D ignores distance.
    far.spatial = false;
    EXPECT_NEAR(rms(s.listen(0.2)), kToneRms, kToneRms * 0.03);
}

TEST(AudioPlayback, MissingOrBrokenClipIsReportedAndSilent) {
    AudioScene s(R"(, {"name": "Lost", "components": [{"type": "AudioSource", "clip": "audio/none.wav", "loop": true}]},
                    {"name": "Junk", "components": [{"type": "AudioSource", "clip": "audio/mix.json"}]})");
    auto& h = s.harness();
    std::vector<rb::LoadError> errors;
    ASSERT_TRUE(h.engine().start(errors));  // the scene loads all the same
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].file, "scenes/audio.json");
    EXPECT_EQ(errors[0].path, "/nodes/6/components/0/clip");
    EXPECT_NE(errors[0].message.find("audio/none.wav"), std::string::npos) << errors[0].message;
    EXPECT_NE(errors[0].message.find("no such file"), std::string::npos) << errors[0].message;
    EXPECT_NE(errors[1].message.find("not a WAV file"), std::string::npos) << errors[1].message;
    auto& lost = s.source("/Lost");
    ASSERT_NE(lost.clip, nullptr);
    EXPECT_TRUE(lost.clip->placeholder());
    lost.play();
    EXPECT_TRUE(lost.isPlaying());
    EXPECT_LT(peak(s.listen(0.3)), 1e-6);
}

TEST(AudioPlayback, HeadlessFramesAdvanceSoundOnTheGameClock) {
    // With the frame mixing on (the default), a one-shot ends after its length in frames.
    AudioScene s;
    ASSERT_TRUE(s.start());
    s.system().setAutoRender(true);
    auto& blip = s.source("/Blip");
    blip.play();
    s.harness().seconds(0.05);
    EXPECT_TRUE(blip.isPlaying());
    s.harness().seconds(0.1);
    EXPECT_FALSE(blip.isPlaying());
}

TEST(AudioDevice, FallsBackToLoopbackWhenNoSoundDeviceOpens) {
    // On a machine with a sound card this opens it; without one (as on the test machines)
    // the loopback device takes over. Either way the game gets working audio.
    rb::AlDevice d;
    std::string note;
    d.open({}, note);
    ASSERT_NE(d.output(), rb::AudioOutput::Null) << note;
    if (d.output() == rb::AudioOutput::Loopback) {
        EXPECT_NE(note.find("no sound device"), std::string::npos) << note;
        EXPECT_EQ(d.channels(), 2);
        std::vector<float> out(2 * 64, 1.0f);
        d.render(out.data(), 64);
        EXPECT_EQ(peak(out), 0.0);  // nothing playing: silence, written
    }
}

// A clip read from a file hands its samples to the sound device and keeps no copy of its
// own, yet still knows its length and plays as before.
TEST(AudioPlayback, AClipFromAFileLivesOnTheDeviceAlone) {
    AudioScene s;
    ASSERT_TRUE(s.start());
    auto& tone = s.source("/Tone");
    ASSERT_NE(tone.clip, nullptr);
    EXPECT_TRUE(tone.clip->samples().empty());
    EXPECT_EQ(tone.clip->frames(), static_cast<std::size_t>(kRate));
    EXPECT_EQ(tone.clip->channels(), 1);
    EXPECT_NEAR(tone.clip->length(), 1.0f, 1e-6f);
    tone.play();
    EXPECT_NEAR(rms(s.listen(0.25)), kToneRms, kToneRms * 0.03);
    // One made in memory is not the device's to keep: it holds its samples.
    rb::AudioClip made(sine(441, 0.5, 0.5), 1, kRate);
    EXPECT_EQ(made.samples().size(), static_cast<std::size_t>(kRate / 2));
    EXPECT_EQ(made.frames(), static_cast<std::size_t>(kRate / 2));
}
