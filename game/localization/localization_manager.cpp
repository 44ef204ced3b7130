#include "game/localization/localization_manager.h"

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/platform/storage/file_io.h"
#include "engine/platform/storage/storage.h"
#include "game/gameplay/level_controller.h"
#include "game/localization/localization_file.h"
#include "game/localization/localized_text.h"

namespace game {

namespace {

void refresh(const std::vector<eng::Ref<LocalizedText>>& labels) {
    for (const auto& label : labels)
        if (LocalizedText* l = label.get()) l->UpdateText();
}

}  // namespace

void LocalizationManager::awake() {
    eng::claimInstance(instance, this);
}

void LocalizationManager::LoadLocalizedText(const std::string& fileName) {
    localizedText.clear();
    const eng::Storage* storage = engine().platform().storage;
    const std::string folder = storage ? storage->streamingAssetsFolder() : std::string();
    filePath = (std::filesystem::path(folder) / fileName).string();
    std::error_code ec;
    // without a streaming assets folder there are no language files (never one from elsewhere)
    if (folder.empty() || !std::filesystem::exists(filePath, ec)) {
        eng::Log::error("Localization file " + filePath +
                        " is missing; the texts stay as authored");
    } else if (const auto size = std::filesystem::file_size(filePath, ec);
               !ec && size > kMaxLocalizationFileBytes) {
        eng::Log::error("Localization file " + filePath + ": larger than " +
                        std::to_string(kMaxLocalizationFileBytes) + " bytes");  // not even read
    } else if (std::string why; const auto text = eng::readFile(filePath, &why)) {
        LocalizationRead read = readLocalization(*text);
        localizedText = localizationTable(read.data);
        if (!read.problem.empty())
            eng::Log::error("Localization file " + filePath + ": " + read.problem);
    } else {
        eng::Log::error("Localization file " + filePath + " cannot be read: " + why);
    }
    isReady = true;
    StartCoroutine(UpdateTexts());
}

std::string LocalizationManager::GetLocalizedValue(const std::string& key) {
    if (const std::string* value = find(key)) result = *value;
    return result;
}

const std::string* LocalizationManager::find(const std::string& key) const {
    const auto it = localizedText.find(key);
    return it == localizedText.end() ? nullptr : &it->second;
}

eng::Routine LocalizationManager::UpdateTexts() {
    while (!isReady) co_await eng::waitFrame();
    if (const LevelController* screen = LevelController::instance.get())
        refresh(screen->loclizedTexts);
    refresh(loclizedTexts);
}

}  // namespace game
