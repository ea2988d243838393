#pragma once
// A temporary content folder with test tones, a mixer and one scene of sound nodes, run
// by the real runtime on a mono loopback device, so what the sources play can be
// measured sample by sample.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "runtime/audio/audio_system.h"
#include "tests/support/harness.h"

namespace audiotest {

constexpr int kRate = 44100;

// A WAV file as bytes (PCM, little-endian), for writing fixtures and for decoder cases.
std::vector<std::uint8_t> wavBytes(const std::vector<std::int16_t>& samples, int channels, int rate, int bits);
// `seconds` of a sine at `hz` with peak `amp` (0..1).
std::vector<std::int16_t> sine(double hz, double seconds, double amp, int rate = kRate);
void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);
void writeText(const std::string& path, const std::string& text);

double rms(const std::vector<float>& s);
double peak(const std::vector<float>& s);
// Rising zero crossings per second: the frequency of a clean tone.
double frequency(const std::vector<float>& s, int rate = kRate);

class AudioScene {
public:
    // The scene's nodes are spelled out in audio_fixture.cpp; extraNodes are appended.
    explicit AudioScene(const std::string& extraNodes = "");
    ~AudioScene();

    // Loads the scene; every loading error fails the test.
    bool start() { return h_->start(); }
    rbtest::Harness& harness() { return *h_; }
    rb::AudioSystem& system() { return *sys_; }
    rb::AudioMixer& mixer();
    rb::AudioSource& source(const std::string& path);
    // Runs one frame (components apply their settings), then mixes `seconds` of sound;
    // the first `settle` seconds are dropped, since OpenAL ramps gain changes in.
    std::vector<float> listen(double seconds, double settle = 0.05);
    const std::string& contentDir() const { return content_; }

private:
    rbtest::TempDir dir_;
    std::string content_;
    std::unique_ptr<rbtest::Harness> h_;
    rb::AudioSystem* sys_ = nullptr;
};

}  // namespace audiotest
