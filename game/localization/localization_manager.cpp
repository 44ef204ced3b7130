// The string tables: each file read once, the current one swapped in, what shows text refreshed.
#include "game/localization/localization_manager.h"

#include <filesystem>

#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/platform/storage/file_io.h"
#include "engine/platform/storage/storage.h"
#include "game/core/game_manager.h"
#include "game/localization/localization_file.h"
#include "game/localization/localized_text.h"
#include "game/localization/rtl_text_mesh_options.h"

namespace game {

namespace {

// Visits an object's own components first, then its children. A destroyed object ends the walk on
// that branch, so nothing below it is refreshed. Keyed labels take their text even when the
// component is disabled, while layout options are applied only when enabled.
void refreshTree(eng::GameObject& o) {
    if (o.destroyed()) return;
    for (const auto& c : o.components()) {
        if (auto* text = dynamic_cast<LocalizedText*>(c.get())) text->UpdateText();
        if (auto* options = dynamic_cast<RTLTextMeshOptions*>(c.get());
            options && options->enabled())
            options->TextModify();
    }
    for (const auto& child : o.children()) refreshTree(*child);
}

}  // namespace

// The persistent scene is walked separately after the loaded ones. The manager's own texts come
// last, and are skipped when there is no manager.
void refreshTexts(eng::Engine& engine) {
    for (eng::Scene* scene : engine.loadedScenes())
        for (const auto& root : scene->roots()) refreshTree(*root);
    for (const auto& root : engine.persistentScene().roots()) refreshTree(*root);
    if (GameManager* gm = GameManager::instance.get()) gm->InitailizeTexts();
}

void LocalizationManager::awake() {
    eng::claimInstance(instance, this);
}

// Works on a copy of the kept table, so the cached one stays as read. When `table` returns null
// the current table becomes empty but `isReady` is still set: labels waiting for a table then go
// on and fall back to their authored text. The flag has to be set before the coroutine starts,
// because `UpdateTexts` waits frame by frame until it is.
void LocalizationManager::LoadLocalizedText(const std::string& fileName) {
    const std::map<std::string, std::string>* kept = table(fileName);
    localizedText = kept ? *kept : std::map<std::string, std::string>();
    isReady = true;
    StartCoroutine(UpdateTexts());
}

// A file that cannot be read is asked for again next time (and said so again); one that was
// read is kept, with what was wrong in it said once.
const std::string* LocalizationManager::findIn(const std::string& fileName,
                                              const std::string& key) {
    // Goes through the same cache as a language change, so it may read a file and it moves
    // `filePath`, but `localizedText` stays as it was.
    const std::map<std::string, std::string>* kept = table(fileName);
    const auto it = kept ? kept->find(key) : std::map<std::string, std::string>::const_iterator();
    return kept && it != kept->end() ? &it->second : nullptr;
}

const std::map<std::string, std::string>* LocalizationManager::table(const std::string& fileName) {
    const eng::Storage* storage = engine().platform().storage;
    const std::string folder = storage ? storage->streamingAssetsFolder() : std::string();
    filePath = (std::filesystem::path(folder) / fileName).string();
    // The cache is consulted after `filePath` is set, so the path names the last file asked for
    // even when nothing is read.
    if (const auto it = tables_.find(fileName); it != tables_.end()) return &it->second;
    std::error_code ec;
    // without a streaming assets folder there are no language files (never one from elsewhere)
    if (folder.empty() || !std::filesystem::exists(filePath, ec)) {
        eng::Log::error("Localization file " + filePath +
                        " is missing; the texts stay as authored");
        return nullptr;
    }
    // The size is checked before reading so that a huge file never reaches memory. The limit
    // itself still passes: 1048576 bytes are read, 1048577 are refused. If the size cannot be had,
    // `ec` is set and the read below decides.
    if (const auto size = std::filesystem::file_size(filePath, ec);
        !ec && size > kMaxLocalizationFileBytes) {
        eng::Log::error("Localization file " + filePath + ": larger than " +
                        std::to_string(kMaxLocalizationFileBytes) + " bytes");  // not even read
        return nullptr;
    }
    std::string why;
    const auto text = eng::readFile(filePath, &why);
    if (!text) {
        eng::Log::error("Localization file " + filePath + " cannot be read: " + why);
        return nullptr;
    }
    const LocalizationRead read = readLocalization(*text);
    if (!read.problem.empty())
        eng::Log::error("Localization file " + filePath + ": " + read.problem);
    // Callers may hold this pointer while other files are added, since inserting into a `std::map`
    // does not move its existing entries.
    return &(tables_[fileName] = localizationTable(read.data));
}

// Until a first lookup has succeeded, an unknown key gives an empty string. Callers that must not
// show another key's text check `find` first, as `LocalizedText` does.
std::string LocalizationManager::GetLocalizedValue(const std::string& key) {
    if (const std::string* value = find(key)) result = *value;
    return result;
}

// The pointer leads into `localizedText`, so it must not be kept past the next
// `LoadLocalizedText`, which replaces that map.
const std::string* LocalizationManager::find(const std::string& key) const {
    const auto it = localizedText.find(key);
    return it == localizedText.end() ? nullptr : &it->second;
}

eng::Routine LocalizationManager::UpdateTexts() {
    while (!isReady) co_await eng::waitFrame();
    refreshTexts(engine());
}

}  // namespace game
