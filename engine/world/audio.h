// Sound in the world: the audio system owning mixer, device and clips; audio sources.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/engine.h"
#include "engine/platform/audio/audio_device.h"
#include "engine/platform/audio/clip.h"
#include "engine/platform/audio/clip_recipe.h"
#include "engine/platform/audio/mixer.h"

namespace eng {

// Owns the mixer, the device and the clips. Sound runs on real time, so a paused game's
// buttons still click.
class AudioSystem final : public System {
public:
    // `wantDevice` false (headless) keeps the silent device.
    AudioSystem(Engine& engine, bool wantDevice, size_t voices = 16);
    ~AudioSystem() override;

    Mixer& mixer() { return mixer_; }
    const AudioDevice& device() const { return *device_; }
    // Synthesizes the recipe once and keeps the clip under its name.
    const Clip* addClip(const ClipRecipe& recipe);
    const Clip* clip(const std::string& name) const;
    void lateUpdate() override;

    static AudioSystem* of(Engine& engine) { return engine.system<AudioSystem>(); }

private:
    Engine& engine_;
    Mixer mixer_;
    std::unique_ptr<AudioDevice> device_;
    std::map<std::string, Clip, std::less<>> clips_;
};

// Plays one clip at a time with its pitch and volume; it is playing until the clip has played
// to its end.
class AudioSource : public Component {
public:
    const Clip* clip = nullptr;
    float pitch = 1;
    float volume = 1;

    // False when no voice was free or there is nothing to play.
    bool Play();
    void Stop();
    bool isPlaying() const;
    void onDisable() override { Stop(); }
    void describe(nlohmann::json& out) const override;

private:
    VoiceHandle voice_;
};

}  // namespace eng
