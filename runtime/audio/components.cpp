/*
 * Connects the audio components to the voices that AudioSystem plays, and registers their types
 * along with the loaders of their assets. A source owns one AudioVoice: play() fills it in and
 * starts it, and onAfterFrame() refreshes the settings that may change while it sounds. Listeners
 * pass their node to the current system, if there is one. SoundOnActive has no voice of its own
 * and plays through the sources it points to.
 */
#include "platform/engine/app.h"
#include "platform/engine/audio.h"
#include "runtime/audio/audio_system.h"
#include "runtime/audio/voice.h"

namespace rb {

std::unique_ptr<Asset> loadClipFile(const std::string& full, const std::string& rel, std::string& error);
std::unique_ptr<Asset> loadMixerFile(const std::string& full, const std::string& rel, std::string& error);

namespace {
// Copies the fields the game may write at any time into the voice.
void copySettings(const AudioSource& s, AudioVoice& v) {
    v.volume = s.volume;
    v.pitch = s.pitch;
    v.loop = s.loop;
    v.spatial = s.spatial;
    v.minDistance = s.minDistance;
    v.maxDistance = s.maxDistance;
}
}  // namespace

AudioSource::AudioSource() : voice_(std::make_unique<AudioVoice>()) {}
// Defaulted here, where voice.h makes AudioVoice a complete type, because unique_ptr must see the
// whole type to delete it.
AudioSource::~AudioSource() = default;

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.field("clip", &AudioSource::clip);
    t.field("mixer", &AudioSource::mixer);
    t.field("output", &AudioSource::output);
    t.field("volume", &AudioSource::volume).range(0, 1);
    t.field("pitch", &AudioSource::pitch).range(0.05, 8);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("spatial", &AudioSource::spatial);
    t.field("minDistance", &AudioSource::minDistance).range(0.001, 100000);
    t.field("maxDistance", &AudioSource::maxDistance).range(0.001, 100000);
    t.op("Play", &AudioSource::Play);
    t.op("Stop", &AudioSource::Stop);
}

void AudioSource::play() {
    AudioVoice& v = *voice_;
    copySettings(*this, v);
    // onAfterFrame() leaves clip, node, mixer and group alone, so a change to them on the source
    // waits for the next play().
    v.clip = clip;
    v.node = &node();
    v.mixer = mixer;
    v.group = -1;
    if (mixer) {
        v.group = mixer->findGroup(output);
        // An unknown group is only a warning: group stays at -1, which the voice takes as the
        // mixer's root, and the sound still starts.
        if (v.group < 0) logWarn("audio", node().path() + ": mixer " + mixer->path() + " has no group '" + output + "'");
    }
    v.play();
}

void AudioSource::stop() { voice_->stop(); }
bool AudioSource::isPlaying() const { return voice_->isPlaying(); }

void AudioSource::onEnable() {
    if (playOnAwake && clip) play();
}

void AudioSource::onAfterFrame() { copySettings(*this, *voice_); }

void AudioSource::onDisable() { voice_->stop(); }

void AudioListener::onEnable() {
    if (AudioSystem* s = AudioSystem::current()) s->addListener(&node());
}

void AudioListener::onDisable() {
    if (AudioSystem* s = AudioSystem::current()) s->removeListener(&node());
}

void SoundOnActive::describe(TypeBuilder<SoundOnActive>& t) {
    t.field("shown", &SoundOnActive::shown);
    t.field("hidden", &SoundOnActive::hidden);
}

namespace {
// False without an audio system as well as during a scene change, so in both cases the panel
// sounds stay unplayed.
bool byThePlayer() {
    AudioSystem* s = AudioSystem::current();
    return s && !s->sceneChanging();
}
}  // namespace

void SoundOnActive::onEnable() {
    if (shown && byThePlayer()) shown->play();
}

void SoundOnActive::onDisable() {
    if (hidden && byThePlayer()) hidden->play();
}

void registerAudioTypes() {
    static bool done = false;
    if (done) return;
    done = true;
    registerComponent<AudioSource>("AudioSource");
    registerComponent<AudioListener>("AudioListener");
    registerComponent<SoundOnActive>("SoundOnActive");
    registry().addAssetType(typeid(AudioClip), AudioClip::kAssetType);
    registry().addAssetType(typeid(AudioMixer), AudioMixer::kAssetType);
    assetLoaders().add(AudioClip::kAssetType, loadClipFile);
    assetLoaders().add(AudioMixer::kAssetType, loadMixerFile);
}

}  // namespace rb
