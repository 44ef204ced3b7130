#include "game/localization/load_localization.h"

#include "game/core/game_manager.h"
#include "game/localization/localization_manager.h"

namespace game {

void LoadLocalization::start() {
    LocalizationManager* m = LocalizationManager::instance.get();
    if (!m) return;
    const GameManager* gm = GameManager::instance.get();
    m->LoadLocalizedText(gm && gm->language == kArabic ? "ar.json" : "en.json");
}

}  // namespace game
