// Loads the saved language's string table when a screen starts.
#include "game/localization/load_localization.h"

#include "game/core/game_manager.h"
#include "game/localization/localization_manager.h"

namespace game {

void LoadLocalization::start() {
    LocalizationManager* m = LocalizationManager::instance.get();
    if (!m) return;
    m->LoadLocalizedText(currentLanguageRightToLeft() ? "ar.json" : "en.json");
}

}  // namespace game
