/*
 * Synthesizes test tones, wraps them as WAV bytes and writes them beside mixer and scene JSON in a
 * temporary content folder that a real runtime then plays. Tones pass from sine() through
 * wavBytes() to writeFile(). The constructor sets the shared default audio options before it
 * creates the harness, and the destructor restores them after the harness is gone. A test starts
 * the scene, then calls listen(), whose samples go to rms(), peak() and frequency().
 */
#include "tests/unit/audio/audio_fixture.h"

#include <filesystem>
#include <fstream>

namespace audiotest {

std::vector<std::uint8_t> wavBytes(const std::vector<std::int16_t>& samples, int channels, int rate, int bits) {
    std::vector<std::uint8_t> b;
    auto u32 = [&](std::uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i))); };
    auto u16 = [&](std::uint16_t v) { b.push_back(static_cast<std::uint8_t>(v)); b.push_back(static_cast<std::uint8_t>(v >> 8)); };
    auto tag = [&](const char* t) { b.insert(b.end(), t, t + 4); };
    // samples counts values across all channels, so channels is not a factor here. One second of
    // 16-bit mono at 44100 Hz gives 88200 bytes. bits must be 8 or 16, since the loop below writes
    // two bytes for anything but 8.
    auto data = static_cast<std::uint32_t>(samples.size() * static_cast<std::size_t>(bits / 8));
    // The RIFF size leaves out its own 8-byte tag and size: 36 is the rest of the 44-byte header.
    tag("RIFF"); u32(36 + data); tag("WAVE");
    tag("fmt "); u32(16); u16(1); u16(static_cast<std::uint16_t>(channels)); u32(static_cast<std::uint32_t>(rate));
    u32(static_cast<std::uint32_t>(rate * channels * bits / 8)); u16(static_cast<std::uint16_t>(channels * bits / 8));
    u16(static_cast<std::uint16_t>(bits));
    tag("data"); u32(data);
    for (std::int16_t s : samples) {
        // 8-bit WAV samples are unsigned with silence at 128: -32768 becomes 0, 0 becomes 128 and
        // 32767 becomes 255.
        if (bits == 8) b.push_back(static_cast<std::uint8_t>((s >> 8) + 128));
        else u16(static_cast<std::uint16_t>(s));
    }
    return b;
}

std::vector<std::int16_t> sine(double hz, double seconds, double amp, int rate) {
    // amp must stay within 1 or the rounded value no longer fits 16 bits.
    std::vector<std::int16_t> s(static_cast<std::size_t>(seconds * rate));
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(std::lround(amp * 32767.0 * std::sin(6.283185307179586 * hz * static_cast<double>(i) / rate)));
    return s;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // Binary mode keeps bytes equal to a newline from being translated. The temporary stream
    // closes at the end of the statement, so the file can be read on return.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

double rms(const std::vector<float>& s) {
    double sum = 0;
    for (float v : s) sum += static_cast<double>(v) * v;
    // An empty buffer counts as silence instead of dividing zero by zero.
    return s.empty() ? 0 : std::sqrt(sum / static_cast<double>(s.size()));
}

double peak(const std::vector<float>& s) {
    double m = 0;
    for (float v : s) m = std::fmax(m, std::fabs(v));
    return m;
}

double frequency(const std::vector<float>& s, int rate) {
    int rising = 0;
    for (std::size_t i = 1; i < s.size(); ++i)
        if (s[i - 1] <= 0 && s[i] > 0) ++rising;
    // Needs at least one sample. The count is whole, so short buffers are coarse: 0.1 s resolves
    // only steps of 10 Hz.
    return static_cast<double>(rising) * rate / static_cast<double>(s.size());
}

AudioScene::AudioScene(const std::string& extraNodes) {
    content_ = dir_.path() + "/content";
    // Whole cycles in one second at 44.1 kHz: every tone loops without a seam.
    writeFile(content_ + "/audio/tone441.wav", wavBytes(sine(441, 1, 0.5), 1, kRate, 16));
    // This tone and the next two match the Engine layers at 0.2 Hz per rpm: 200 at 1000, 400 at
    // 2000, 800 at 4000.
    writeFile(content_ + "/audio/tone200.wav", wavBytes(sine(200, 1, 0.5), 1, kRate, 16));
    writeFile(content_ + "/audio/tone400.wav", wavBytes(sine(400, 1, 0.5), 1, kRate, 16));
    writeFile(content_ + "/audio/tone800.wav", wavBytes(sine(800, 1, 0.5), 1, kRate, 16));
    writeFile(content_ + "/audio/blip.wav", wavBytes(sine(441, 0.1, 0.5), 1, kRate, 16));
    writeText(content_ + "/audio/mix.json", R"({
      "groups": [{"name": "sounds"}, {"name": "musics"}, {"name": "engine", "parent": "sounds"}],
      "exposed": {"sounds": "sounds", "musics": "musics", "master": "master"}})");
    writeText(content_ + "/scenes/build.json", R"({"scenes": ["scenes/audio.json"]})");
    // extraNodes is pasted straight after the last node's closing brace, so a non-empty value must
    // begin with a comma. Engine starts inactive, and its layers are deliberately listed out of
    // rpm order.
    writeText(content_ + "/scenes/audio.json", R"({"name": "Audio", "nodes": [
      {"name": "Ears", "components": [{"type": "AudioListener"}]},
      {"name": "Tone", "components": [{"type": "AudioSource", "clip": "audio/tone441.wav",
        "mixer": "audio/mix.json", "output": "sounds", "loop": true}]},
      {"name": "Music", "components": [{"type": "AudioSource", "clip": "audio/tone441.wav",
        "mixer": "audio/mix.json", "output": "musics", "loop": true}]},
      {"name": "Blip", "components": [{"type": "AudioSource", "clip": "audio/blip.wav",
        "mixer": "audio/mix.json", "output": "sounds"}]},
      {"name": "Far", "position": [0, 0, 4], "components": [{"type": "AudioSource", "clip": "audio/tone441.wav",
        "loop": true, "spatial": true, "minDistance": 2, "maxDistance": 4}]},
      {"name": "Engine", "active": false, "components": [{"type": "EngineSoundPlayer",
        "mixer": "audio/mix.json", "output": "engine", "spatial": false, "minPitch": 0.5, "maxPitch": 2,
        "layers": [{"clip": "audio/tone400.wav", "rpm": 2000}, {"clip": "audio/tone200.wav", "rpm": 1000},
                   {"clip": "audio/tone800.wav", "rpm": 4000}]}]})" +
                                                        extraNodes + "]}");
    rb::AudioSystem::defaultOptions().loopbackChannels = 1;
    rb::AudioSystem::defaultOptions().loopbackRate = kRate;
    rbtest::HarnessOptions o;
    o.contentDir = content_;
    h_ = std::make_unique<rbtest::Harness>(o);
    sys_ = h_->engine().system<rb::AudioSystem>();
    if (!sys_) throw std::runtime_error("no audio system in the runtime");
    // listen() pulls the samples itself, so a test decides how much sound is mixed and when.
    sys_->setAutoRender(false);
}

AudioScene::~AudioScene() {
    // The runtime is torn down while its content folder still exists; dir_ is destroyed only after
    // this body.
    h_.reset();
    rb::AudioSystem::defaultOptions() = {};
}

rb::AudioMixer& AudioScene::mixer() {
    std::string err;
    // A failed load and an asset of another type both end as null here, and so in the exception.
    auto* m = dynamic_cast<rb::AudioMixer*>(h_->engine().loadAsset("AudioMixer", "audio/mix.json", err));
    if (!m) throw std::runtime_error("mixer: " + err);
    return *m;
}

rb::AudioSource& AudioScene::source(const std::string& path) {
    rb::Node* n = h_->node(path);
    rb::AudioSource* s = n ? n->get<rb::AudioSource>() : nullptr;
    if (!s) throw std::runtime_error("no AudioSource at " + path);
    return *s;
}

std::vector<float> AudioScene::listen(double seconds, double settle) {
    h_->frame();
    // The extra element keeps the buffer non-empty when settle is 0, and is not rendered: 0.05 s
    // allocates 2206 floats and mixes 2205. The device is mono, so one float is one frame.
    std::vector<float> drop(static_cast<std::size_t>(settle * kRate) + 1);
    sys_->render(drop.data(), static_cast<int>(drop.size() - 1));
    std::vector<float> out(static_cast<std::size_t>(seconds * kRate));
    sys_->render(out.data(), static_cast<int>(out.size()));
    return out;
}

}  // namespace audiotest
