// The table of named sounds, played on the pool.
#include "game/audio/audio_controller.h"

#include <algorithm>

#include "game/audio/sound_manager.h"

namespace game {

void AudioController::PlayClip(const std::string& sound) {
    const auto named = std::ranges::find(sounds, sound, &Sound::_name);
    if (named == sounds.end()) return;
    if (SoundManager* pool = SoundManager::instance.get()) pool->PlayCertainClip(*named);
}

}  // namespace game
