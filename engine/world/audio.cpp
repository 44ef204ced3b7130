// The audio system's clips and per-frame mixing, and audio sources playing and stopping their clip.
#include "engine/world/audio.h"

#include <nlohmann/json.hpp>

#include "engine/platform/audio/clip_recipe.h"

namespace eng {

// Ties a mixer to an output device and registers with the engine, whose late update then advances
// the voices and pumps the device. Sources keep only a voice handle and look the system up on each
// call, so without one they play nothing and report silence. Clips stay in the system's map, and
// sources point at them.
AudioSystem::AudioSystem(Engine& engine, bool wantDevice, size_t voices)
    : engine_(engine), mixer_(voices), device_(openAudio(wantDevice)) {
    device_->attach(&mixer_);
    engine.addSystem(this);
}

AudioSystem::~AudioSystem() {
    engine_.removeSystem(this);
    device_->attach(nullptr);
    device_.reset();  // the device lets go of the mixer before the mixer goes
}

const Clip* AudioSystem::addClip(const ClipRecipe& recipe) {
    // Adding a name again overwrites the clip in its map node, so pointers handed out earlier stay
    // valid and see the new sound.
    auto [it, fresh] = clips_.insert_or_assign(recipe.name, synthesize(recipe));
    return &it->second;
}

const Clip* AudioSystem::clip(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : &it->second;
}

void AudioSystem::lateUpdate() {
    mixer_.advance(engine_.time().realDeltaTime());
    device_->pump();
}

bool AudioSource::Play() {
    AudioSystem* audio = AudioSystem::of(engine());
    if (!audio) return false;
    // The old voice goes first, so replaying a source cuts its sound short instead of layering a
    // second one.
    audio->mixer().stop(voice_);
    voice_ = audio->mixer().play(clip, pitch, volume);
    return bool(voice_);
}

void AudioSource::Stop() {
    if (AudioSystem* audio = AudioSystem::of(engine())) audio->mixer().stop(voice_);
    voice_ = {};
}

bool AudioSource::isPlaying() const {
    AudioSystem* audio = AudioSystem::of(engine());
    return audio && audio->mixer().playing(voice_);
}

void AudioSource::describe(nlohmann::json& out) const {
    out["audio"] = {{"clip", clip ? clip->name() : ""}, {"playing", isPlaying()}};
}

}  // namespace eng
