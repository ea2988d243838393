/*
 * Opens OpenAL in one of three ways, tried in order: a real output device, a loopback device that
 * mixes into memory on request, or nothing at all. Opening closes whatever was open before, and
 * each attempt frees its own handles when it fails, so the next one starts from nothing. Rendering
 * gives mixed samples in loopback mode and silence in the other two, so a caller can ask for
 * samples in any mode.
 */
#include "runtime/audio/al_device.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

namespace rb {

namespace {

// On a machine without a sound card the ALSA and OSS back ends only print errors to the
// console before the game falls back to rendering into memory; leave them out there.
// A player's own OpenAL settings (ALSOFT_DRIVERS, ALSOFT_CONF) always win.
void skipMissingSoundCards() {
    if (std::getenv("ALSOFT_DRIVERS") || std::getenv("ALSOFT_CONF")) return;
    std::ifstream cards("/proc/asound/cards");
    std::string first;
    // A file that is missing, unreadable or empty counts as no card, just like the "no soundcards"
    // line.
    if (cards && std::getline(cards, first) && first.find("no soundcards") == std::string::npos) return;
    // The minus takes a back end out of OpenAL Soft's list. The library reads this when it first
    // loads its drivers, so it has to be set before the first alcOpenDevice.
    setenv("ALSOFT_DRIVERS", "-alsa,-oss", 0);
}

// No effect slots are used: without auxiliary sends each of the context's voices is
// smaller (0.7 MB less for the 256 a context makes up front).
const ALCint kNoSends[] = {ALC_MAX_AUXILIARY_SENDS, 0, 0};

}  // namespace

AlDevice::~AlDevice() { close(); }

void AlDevice::open(const AudioDeviceOptions& opt, std::string& note) {
    close();
    if (opt.preferDevice) {
        skipMissingSoundCards();
        if (ALCdevice* d = alcOpenDevice(nullptr)) {
            if (ALCcontext* c = alcCreateContext(d, kNoSends); c && alcMakeContextCurrent(c)) {
                device_ = d;
                context_ = c;
                output_ = AudioOutput::Device;
                ALCint freq = 0;
                alcGetIntegerv(d, ALC_FREQUENCY, 1, &freq);
                rate_ = freq > 0 ? freq : 44100;
                // Not queried: in this mode the count only sizes the silence render() writes.
                channels_ = 2;
                const ALCchar* name = alcGetString(d, ALC_DEVICE_SPECIFIER);
                note = std::string("sound device: ") + (name ? name : "default");
                return;
            } else {
                if (c) alcDestroyContext(c);
                alcCloseDevice(d);
            }
        }
        note = "no sound device; ";
    }
    if (openLoopback(opt, note)) return;
    output_ = AudioOutput::Null;
    note += "no loopback device either; audio is off";
}

bool AlDevice::openLoopback(const AudioDeviceOptions& opt, std::string& note) {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return false;
    auto openFn = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    auto renderFn = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!openFn || !renderFn) return false;
    ALCdevice* d = openFn(nullptr);
    if (!d) return false;
    channels_ = opt.loopbackChannels == 1 ? 1 : 2;
    rate_ = opt.loopbackRate > 0 ? opt.loopbackRate : 44100;
    // Loopback has no hardware to take a format from, so the context must be told layout, sample
    // type and rate. Float matches the buffer render() is given.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, channels_ == 1 ? ALC_MONO_SOFT : ALC_STEREO_SOFT,
                            ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT, ALC_FREQUENCY, rate_,
                            ALC_MAX_AUXILIARY_SENDS, 0, 0};
    ALCcontext* c = alcCreateContext(d, attrs);
    if (!c || !alcMakeContextCurrent(c)) {
        if (c) alcDestroyContext(c);
        alcCloseDevice(d);
        return false;
    }
    device_ = d;
    context_ = c;
    renderFn_ = renderFn;
    output_ = AudioOutput::Loopback;
    note += "audio renders to memory (loopback)";
    return true;
}

// The context must stop being current before it is destroyed, and be destroyed before its device
// closes. The pointers are cleared, so a second call does nothing more.
void AlDevice::close() {
    if (context_) {
        if (alcGetCurrentContext() == context_) alcMakeContextCurrent(nullptr);
        alcDestroyContext(context_);
    }
    if (device_) alcCloseDevice(device_);
    context_ = nullptr;
    device_ = nullptr;
    renderFn_ = nullptr;
    output_ = AudioOutput::Null;
}

// The buffer must hold frames times channels() floats: 100 stereo frames need 200.
void AlDevice::render(float* out, int frames) {
    if (frames <= 0) return;
    if (output_ == AudioOutput::Loopback && renderFn_) {
        renderFn_(device_, out, frames);
    } else {
        std::memset(out, 0, sizeof(float) * static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels_));
    }
}

}  // namespace rb
