#pragma once
// The OpenAL device and context. A machine without a sound card (and every headless
// run) gets OpenAL Soft's loopback device, which mixes into memory when asked; if even
// that is missing, the null mode keeps the game running without any mixing.
#include <cstdint>
#include <string>

// As OpenAL's alc.h names them, so the header stays free of OpenAL.
struct ALCdevice_struct;
struct ALCcontext_struct;

namespace rb {

enum class AudioOutput { Device, Loopback, Null };

struct AudioDeviceOptions {
    bool preferDevice = true;   // false: straight to the loopback device (headless)
    int loopbackChannels = 2;   // 1 or 2
    int loopbackRate = 44100;
};

class AlDevice {
public:
    AlDevice() = default;
    AlDevice(const AlDevice&) = delete;
    AlDevice& operator=(const AlDevice&) = delete;
    ~AlDevice();

    // Never fails: falls back from the device to loopback to null. `note` says what happened.
    void open(const AudioDeviceOptions& opt, std::string& note);
    void close();

    AudioOutput output() const { return output_; }
    int channels() const { return channels_; }
    int sampleRate() const { return rate_; }
    // Loopback only: mixes `frames` frames of float samples (interleaved) into out.
    void render(float* out, int frames);

private:
    bool openLoopback(const AudioDeviceOptions& opt, std::string& note);
    AudioOutput output_ = AudioOutput::Null;
    ALCdevice_struct* device_ = nullptr;
    ALCcontext_struct* context_ = nullptr;
    int channels_ = 2;
    int rate_ = 44100;
    void (*renderFn_)(ALCdevice_struct*, void*, int) = nullptr;
};

}  // namespace rb
