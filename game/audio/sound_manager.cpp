// The pool of audio sources: a free source or none, and the player's sound switch.
#include "game/audio/sound_manager.h"

#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/world/audio.h"

namespace game {

void SoundManager::awake() {
    eng::claimInstance(instance, this);
}

void SoundManager::PlayCertainClip(const Sound& sound) {
    if (!soundAllowed()) return;
    eng::AudioSource* source = firstFreeSource();
    if (!source) return;  // every source is busy: this sound is dropped
    source->clip = sound.clip;
    source->pitch = sound.pitch;
    source->volume = sound.volume;
    source->Play();
}

eng::AudioSource* SoundManager::firstFreeSource() const {
    for (const auto& ref : sources) {
        eng::AudioSource* source = ref.get();
        if (source && source->isActiveAndEnabled() && !source->isPlaying()) return source;
    }
    return nullptr;
}

// Without the central state the player's setting is unknown, so the game stays quiet rather
// than play sounds the player may have switched off; a screen built without its managers is
// reported once.
bool SoundManager::soundAllowed() {
    if (const std::optional<bool> on = soundSetting ? soundSetting() : std::nullopt) return *on;
    if (!warnedNoSettings_) {
        eng::Log::warning("SoundManager: no GameManager, so no sound setting; sounds stay off");
        warnedNoSettings_ = true;
    }
    return false;
}

}  // namespace game
