#include <cmath>

#include "platform/engine/audio.h"
#include "runtime/audio/audio_system.h"
#include "runtime/audio/clip_backend.h"
#include "runtime/audio/wav.h"

namespace rb {

float dbToGain(float db) {
    if (!(db > kSilentDb)) return 0.0f;  // also NaN
    return std::pow(10.0f, db / 20.0f);
}

AudioClip::AudioClip(std::vector<std::int16_t> samples, int channels, int sampleRate)
    : samples_(std::move(samples)),
      frames_(channels > 0 ? samples_.size() / static_cast<std::size_t>(channels) : 0),
      channels_(channels),
      sampleRate_(sampleRate) {}

AudioClip::~AudioClip() {
    if (backendHandle_) AudioSystem::releaseClip(*this);
}

AudioClip AudioClip::makePlaceholder() {
    // A quarter second of silence: long enough that a one-shot "plays", short enough that
    // nothing waits on it.
    AudioClip c(std::vector<std::int16_t>(22050 / 4, 0), 1, 22050);
    c.placeholder_ = true;
    return c;
}

// The loader hands back a silent stand-in along with the error, so a scene with a
// missing sound still loads and plays, and the error names the file that wanted it.
std::unique_ptr<Asset> loadClipFile(const std::string& full, const std::string& rel, std::string& error) {
    WavData w;
    std::string why;
    if (!readWavFile(full, w, why)) {
        error = why == "cannot open " + full ? "no such file" : why;
        error += "; a silent clip stands in";
        auto c = std::make_unique<AudioClip>(AudioClip::makePlaceholder());
        return c;
    }
    auto c = std::make_unique<AudioClip>(std::move(w.samples), w.channels, w.sampleRate);
    c->setPath(rel);
    // The device keeps its own copy; the engine's clips go before the device does, so
    // this one is never needed again.
    if (AudioSystem* s = AudioSystem::current())
        if (s->upload(*c)) AudioClipBackend::dropSamples(*c);
    return c;
}

}  // namespace rb
