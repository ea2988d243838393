/*
 * Plays voices through OpenAL and keeps each source in step with its voice's fields. Starting a
 * voice registers it, uploads its clip on first use, gives it a source, sends its settings and
 * plays it; after that, a sync sends only what changed. At the end of a frame the loopback device
 * is mixed forward, or, with no output at all, a countdown per voice stands in for playback.
 * Pausing and loss of window focus both feed one hold, which pauses and resumes the sources.
 * Sources and buffers have to be deleted while the device is still open, which is the order
 * shutdown keeps.
 */
#include "runtime/audio/audio_system.h"
#include "runtime/core/service.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>

#include "runtime/audio/clip_backend.h"
#include "runtime/audio/voice.h"

namespace rb {

namespace {
// The system that a voice's first play and releaseClip() reach; null before one is built and after
// it shuts down.
AudioSystem* g_current = nullptr;

// Longest span one frame mixes; a longer stall skips ahead instead of mixing seconds.
constexpr double kMaxRenderSeconds = 0.25;
// OpenAL takes only pitches above zero. The null countdown uses the same bounds, so a one-second
// clip at pitch 0 lasts 20 seconds there.
constexpr float kMinPitch = 0.05f, kMaxPitch = 8.0f;
}  // namespace

Audio& audio() { return serviceOrStop<Audio>(g_current, "audio"); }

AudioDeviceOptions& AudioSystem::defaultOptions() {
    static AudioDeviceOptions o;
    return o;
}

AudioSystem* AudioSystem::current() { return g_current; }

AudioSystem::AudioSystem(const AudioDeviceOptions& opt) {
    // A one-shot's first play registers its voice: room up front, so a crash heard for
    // the first time mid-run does not allocate.
    voices_.reserve(512);
    std::string note;
    device_.open(opt, note);
    // Headless runs mix into memory by design; only a missing sound card is news.
    if (opt.preferDevice || device_.output() == AudioOutput::Null) logInfo("audio", note);
    else logDebug("audio", note);
    if (device_.output() != AudioOutput::Null) {
        // Distances are attenuated per source; no Doppler shift, which would detune the
        // engine layers whenever the camera moves.
        alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
        alDopplerFactor(0.0f);
    }
    // At 44100 Hz this is 11025 frames, or 22050 floats in stereo.
    auto frames = static_cast<std::size_t>(std::ceil(kMaxRenderSeconds * device_.sampleRate()));
    scratch_.assign(frames * static_cast<std::size_t>(device_.channels()), 0.0f);
    voices_.reserve(64);
    listeners_.reserve(4);
    g_current = this;
}

AudioSystem::~AudioSystem() { shutdown(); }

// Sources go before buffers, because OpenAL refuses to delete a buffer that a source still holds.
// Voices may outlive the system, so each is detached and its destructor then leaves the system
// alone. A second call finds empty lists and does no harm.
void AudioSystem::shutdown() {
    for (AudioVoice* v : voices_) {
        if (v->source_) alDeleteSources(1, &v->source_);
        v->source_ = 0;
        v->system_ = nullptr;
        v->index_ = -1;
    }
    voices_.clear();
    for (const AudioClip* c : uploaded_) {
        std::uint32_t& h = AudioClipBackend::handle(*c);
        if (h) alDeleteBuffers(1, &h);
        h = 0;
    }
    uploaded_.clear();
    device_.close();
    if (g_current == this) g_current = nullptr;
}

void AudioSystem::add(AudioVoice& v) {
    if (v.system_ == this) return;
    v.system_ = this;
    v.index_ = static_cast<int>(voices_.size());
    voices_.push_back(&v);
}

void AudioSystem::remove(AudioVoice& v) {
    if (v.system_ != this) return;
    if (v.source_) {
        alSourceStop(v.source_);
        alDeleteSources(1, &v.source_);
    }
    v.source_ = 0;
    auto i = static_cast<std::size_t>(v.index_);
    // The last voice fills the gap, so removal needs no search but does not keep the order: taking
    // index 1 out of five moves voice 4 to 1. If v is itself the last, it is copied onto itself
    // and popped.
    voices_[i] = voices_.back();
    voices_[i]->index_ = static_cast<int>(i);
    voices_.pop_back();
    v.system_ = nullptr;
    v.index_ = -1;
}

// Returns the clip's OpenAL buffer, or 0 when there is none: null output, an empty clip or an
// OpenAL error. The handle is kept with the clip, so later plays share one buffer.
std::uint32_t AudioSystem::upload(const AudioClip& c) {
    std::uint32_t& h = AudioClipBackend::handle(c);
    if (h || device_.output() == AudioOutput::Null) return h;
    if (c.samples().empty()) return 0;
    ALuint b = 0;
    // Clears any older error, so that the checks below report only on the calls made here.
    alGetError();
    alGenBuffers(1, &b);
    if (alGetError() != AL_NO_ERROR) return 0;
    alBufferData(b, c.channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, c.samples().data(),
                 static_cast<ALsizei>(c.samples().size() * sizeof(std::int16_t)), c.sampleRate());
    if (alGetError() != AL_NO_ERROR) {
        alDeleteBuffers(1, &b);
        logError("audio", "cannot hand clip '" + c.path() + "' to the sound device");
        return 0;
    }
    h = b;
    // The list holds a bare pointer: a clip must go through forget() before it is destroyed, or
    // shutdown() would reach into freed memory.
    uploaded_.push_back(&c);
    return h;
}

void AudioSystem::forget(const AudioClip& c) {
    auto it = std::find(uploaded_.begin(), uploaded_.end(), &c);
    if (it == uploaded_.end()) return;
    std::uint32_t& h = AudioClipBackend::handle(c);
    if (h) {
        // A source still holding the buffer would keep it alive; let go of it first.
        for (AudioVoice* v : voices_)
            if (v->clip == &c && v->source_) {
                alSourceStop(v->source_);
                alSourcei(v->source_, AL_BUFFER, 0);
            }
        alDeleteBuffers(1, &h);
    }
    h = 0;
    uploaded_.erase(it);
}

void AudioSystem::releaseClip(const AudioClip& c) {
    // With no system there is nothing to free, since shutdown() has already deleted the buffers
    // and zeroed their handles.
    if (g_current) g_current->forget(c);
}

void AudioSystem::start(AudioVoice& v) {
    add(v);
    v.pausedBySystem_ = false;
    if (device_.output() == AudioOutput::Null) {
        // The countdown starts even while sound is held; advanceNull() does not move it until the
        // hold ends.
        v.nullPlaying_ = v.clip != nullptr;
        v.nullRemaining_ = v.clip ? v.clip->length() : 0;
        return;
    }
    // Playing with no clip silences whatever the voice was playing before.
    if (!v.clip) {
        stop(v);
        return;
    }
    std::uint32_t buf = upload(*v.clip);
    if (!v.source_) {
        alGetError();
        alGenSources(1, &v.source_);
        if (alGetError() != AL_NO_ERROR) {
            // The voice stays registered without a source, so its next play tries again.
            v.source_ = 0;
            logWarn("audio", "out of sound sources; a sound is dropped");
            return;
        }
        // A new source has OpenAL's own defaults. No value syncVoice() compares can be -1, so it
        // sends every one of these settings that applies.
        v.gain_ = v.pitch_ = v.minDistance_ = v.maxDistance_ = -1;
        v.loop_ = v.spatial_ = -1;
        v.nodeVersion_ = 0;
    }
    // OpenAL changes the buffer only on a source that is not playing or paused. The settings
    // follow before the play call, so the first samples already have the right gain and place.
    alSourceStop(v.source_);
    alSourcei(v.source_, AL_BUFFER, static_cast<ALint>(buf));
    syncVoice(v);
    alSourcePlay(v.source_);
    // A sound started during a hold is paused at once and marked, so that it begins when the hold
    // ends.
    if (held()) {
        alSourcePause(v.source_);
        v.pausedBySystem_ = true;
    }
}

void AudioSystem::stop(AudioVoice& v) {
    v.nullPlaying_ = false;
    v.pausedBySystem_ = false;
    if (v.source_) alSourceStop(v.source_);
}

bool AudioSystem::isPlaying(const AudioVoice& v) const {
    if (device_.output() == AudioOutput::Null) return v.nullPlaying_;
    if (!v.source_) return false;
    ALint state = 0;
    alGetSourcei(v.source_, AL_SOURCE_STATE, &state);
    // A voice paused by the hold still counts as playing, so a caller waiting for the end of a
    // sound does not take a pause for it.
    return state == AL_PLAYING || (state == AL_PAUSED && v.pausedBySystem_);
}

void AudioSystem::setPaused(bool p) {
    if (paused_ == p) return;
    const bool before = held();
    paused_ = p;
    // Only a change of the combined hold matters: unpausing while the window is in the background
    // resumes nothing.
    if (held() != before) applyHold(held());
}

// A window in the background is silent; whoever else holds the sound keeps holding it.
void AudioSystem::focusChanged(bool focused) {
    if (focusHeld_ == !focused) return;
    const bool before = held();
    focusHeld_ = !focused;
    if (held() != before) applyHold(held());
}

// Counts what can be heard now, so unlike isPlaying() it leaves out voices paused by the hold.
int AudioSystem::soundingCount() const {
    int n = 0;
    for (const AudioVoice* v : voices_) {
        if (device_.output() == AudioOutput::Null) {
            n += v->nullPlaying_ && !held() ? 1 : 0;
            continue;
        }
        if (!v->source_) continue;
        ALint state = 0;
        alGetSourcei(v->source_, AL_SOURCE_STATE, &state);
        if (state == AL_PLAYING) ++n;
    }
    return n;
}

void AudioSystem::applyHold(bool p) {
    for (AudioVoice* v : voices_) {
        if (!v->source_) continue;
        ALint state = 0;
        alGetSourcei(v->source_, AL_SOURCE_STATE, &state);
        if (p && state == AL_PLAYING) {
            alSourcePause(v->source_);
            // The mark limits the resume to sources this system paused.
            v->pausedBySystem_ = true;
        } else if (!p && state == AL_PAUSED && v->pausedBySystem_) {
            alSourcePlay(v->source_);
            v->pausedBySystem_ = false;
        }
    }
}

void AudioSystem::addListener(const Node* n) {
    if (std::find(listeners_.begin(), listeners_.end(), n) == listeners_.end()) listeners_.push_back(n);
}

void AudioSystem::removeListener(const Node* n) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), n), listeners_.end());
    // Otherwise a new node at the same address with the same version would pass for unchanged in
    // syncListener().
    if (listenerNode_ == n) listenerNode_ = nullptr;
}

// Needs a source. Each setting is compared with the value last sent, so an unchanged voice costs
// no OpenAL calls.
void AudioSystem::syncVoice(AudioVoice& v) {
    const ALuint s = v.source_;
    float g = v.volume * (v.mixer ? v.mixer->groupGain(v.group) : 1.0f);
    g = std::clamp(g, 0.0f, 4.0f);
    if (g != v.gain_) { alSourcef(s, AL_GAIN, g); v.gain_ = g; }
    float p = std::clamp(v.pitch, kMinPitch, kMaxPitch);
    if (p != v.pitch_) { alSourcef(s, AL_PITCH, p); v.pitch_ = p; }
    int loop = v.loop ? 1 : 0;
    if (loop != v.loop_) { alSourcei(s, AL_LOOPING, loop ? AL_TRUE : AL_FALSE); v.loop_ = loop; }
    int spatial = v.spatial ? 1 : 0;
    if (spatial != v.spatial_) {
        // 2D: glued to the listener, at its centre.
        alSourcei(s, AL_SOURCE_RELATIVE, spatial ? AL_FALSE : AL_TRUE);
        alSourcef(s, AL_ROLLOFF_FACTOR, spatial ? 1.0f : 0.0f);
        if (!spatial) alSource3f(s, AL_POSITION, 0, 0, 0);
        v.spatial_ = spatial;
        // The 2D branch overwrote the position, so the node's own is made due again.
        v.nodeVersion_ = 0;
    }
    if (!spatial) return;
    // Keeps the reference distance above zero and the maximum no smaller than it: 5 and 2 are sent
    // as 5 and 5.
    float minD = std::max(v.minDistance, 0.001f);
    float maxD = std::max(v.maxDistance, minD);
    if (minD != v.minDistance_) { alSourcef(s, AL_REFERENCE_DISTANCE, minD); v.minDistance_ = minD; }
    if (maxD != v.maxDistance_) { alSourcef(s, AL_MAX_DISTANCE, maxD); v.maxDistance_ = maxD; }
    if (v.node && v.node->transformVersion() != v.nodeVersion_) {
        Vec3 pos = v.node->position();
        alSource3f(s, AL_POSITION, pos.x, pos.y, pos.z);
        v.nodeVersion_ = v.node->transformVersion();
    }
}

void AudioSystem::syncListener() {
    // The listener registered first is the one heard; with none, the last pose stays in place.
    const Node* n = listeners_.empty() ? nullptr : listeners_.front();
    if (!n) return;
    if (n == listenerNode_ && n->transformVersion() == listenerVersion_) return;
    listenerNode_ = n;
    listenerVersion_ = n->transformVersion();
    Vec3 p = n->position();
    Vec3 f = n->forward();
    Vec3 u = n->up();
    const float orient[6] = {f.x, f.y, f.z, u.x, u.y, u.z};
    alListener3f(AL_POSITION, p.x, p.y, p.z);
    alListenerfv(AL_ORIENTATION, orient);
}

void AudioSystem::sync() {
    if (device_.output() == AudioOutput::Null) return;
    syncListener();
    for (AudioVoice* v : voices_)
        if (v->source_) syncVoice(*v);
}

void AudioSystem::advanceNull(double dt) {
    if (held()) return;
    for (AudioVoice* v : voices_) {
        if (!v->nullPlaying_ || v->loop) continue;
        // Pitch shortens the time: a one-second clip at pitch 2 ends after half a second. Looping
        // voices are skipped above and last until stopped.
        v->nullRemaining_ -= dt * std::clamp(v->pitch, kMinPitch, kMaxPitch);
        if (v->nullRemaining_ <= 0) v->nullPlaying_ = false;
    }
}

void AudioSystem::afterFrameSteps() { sync(); }

void AudioSystem::endFrame() {
    double dt = time().unscaledDeltaTime();
    if (device_.output() == AudioOutput::Null) {
        advanceNull(dt);
        return;
    }
    // A real device plays on by itself. With autoRender_ off, loopback sound advances only through
    // render().
    if (device_.output() != AudioOutput::Loopback || !autoRender_) return;
    const int maxFrames = static_cast<int>(scratch_.size() / static_cast<std::size_t>(device_.channels()));
    // The fraction of a frame is carried over so that rounding does not make sound drift behind
    // time: 0.0167 s at 44100 Hz wants 736.47 frames, so 736 are mixed and 0.47 is kept.
    double want = renderCarry_ + std::min(dt, kMaxRenderSeconds) * device_.sampleRate();
    int frames = static_cast<int>(want);
    renderCarry_ = want - frames;
    // The samples are not used; mixing is what moves loopback sources forward, so that sounds
    // reach their end.
    device_.render(scratch_.data(), std::min(frames, maxFrames));
}

void AudioSystem::render(float* out, int frames) {
    sync();
    device_.render(out, frames);
    // The silent mode moves by the time asked for: 4410 frames at 44100 Hz are 0.1 s.
    if (device_.output() == AudioOutput::Null) advanceNull(static_cast<double>(frames) / device_.sampleRate());
}

// ---- voice ----

AudioVoice::~AudioVoice() {
    // The system lists voices by bare pointer, so a registered one has to leave before its memory
    // goes.
    if (system_) system_->remove(*this);
}

void AudioVoice::play() {
    // A voice joins the current system on its first play and stays with it; with no system the
    // call does nothing.
    if (AudioSystem* s = system_ ? system_ : AudioSystem::current()) s->start(*this);
}

void AudioVoice::stop() {
    if (system_) system_->stop(*this);
}

bool AudioVoice::isPlaying() const { return system_ && system_->isPlaying(*this); }

}  // namespace rb
