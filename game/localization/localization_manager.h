// The string table of the current language and the refresh of what shows text.
#pragma once

#include <map>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace eng {
class Engine;
}

namespace game {

// The string table of the current language, loaded from "en.json" or "ar.json" in the
// streaming assets; each file is read and parsed once a run and its table kept. It lives with
// the other managers for the whole run; labels that carry a key (`LocalizedText`) take their
// text from it.
class LocalizationManager : public eng::Component {
  public:
    std::map<std::string, std::string> localizedText;
    std::string filePath;  // the file last asked for
    std::string result;    // the value of the last successful lookup
    bool isReady = false;

    static inline eng::Ref<LocalizationManager> instance;

    void awake() override;

    // Replaces the table with the file's and refreshes what shows text, all before it returns.
    // A missing or broken file leaves the table empty (and says so in the log).
    void LoadLocalizedText(const std::string& fileName);
    // The key's text; an unknown key answers the last text found.
    std::string GetLocalizedValue(const std::string& key);
    bool GetIsReady() const { return isReady; }
    // The key's text, or null; leaves `result` alone.
    const std::string* find(const std::string& key) const;
    // The key's text in the language file `fileName` ("en.json" or "ar.json") whatever the
    // current language, or null.
    const std::string* findIn(const std::string& fileName, const std::string& key);
    // Refreshes everything that shows text in the loaded screens and the managers: every
    // keyed label takes the table's text, every label with options is laid out for the
    // language, and the managers show their language's variants.
    eng::Routine UpdateTexts();

  private:
    // The table of the file at `filePath`, read the first time it is asked for; null when it
    // cannot be read (or there is no folder of language files).
    // Sets `filePath` to the file's place.
    const std::map<std::string, std::string>* table(const std::string& fileName);

    std::map<std::string, std::map<std::string, std::string>> tables_;
};

// Refreshes everything that shows text in the loaded screens and the managers (see
// `UpdateTexts`); without a table the keyed labels keep their authored texts.
void refreshTexts(eng::Engine& engine);

}  // namespace game
