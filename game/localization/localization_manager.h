#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace game {

class LocalizedText;

// The string table of the current language, loaded from "en.json" or "ar.json" in the
// streaming assets. It lives with the other managers for the whole run; labels that carry a
// key (`LocalizedText`) take their text from it.
class LocalizationManager : public eng::Component {
  public:
    std::map<std::string, std::string> localizedText;
    std::string filePath;  // the file last loaded
    std::string result;    // the value of the last successful lookup
    // Labels that outlive a screen (the managers' own) and are refreshed after each load.
    std::vector<eng::Ref<LocalizedText>> loclizedTexts;
    bool isReady = false;

    static inline eng::Ref<LocalizationManager> instance;

    void awake() override;

    // Replaces the table with the file's and refreshes the registered labels, all before it
    // returns. A missing or broken file leaves the table empty (and says so in the log).
    void LoadLocalizedText(const std::string& fileName);
    // The key's text; an unknown key answers the last text found.
    std::string GetLocalizedValue(const std::string& key);
    bool GetIsReady() const { return isReady; }
    // The key's text, or null; leaves `result` alone.
    const std::string* find(const std::string& key) const;
    // Refreshes the labels of the current screen's level controller, then the registered ones.
    eng::Routine UpdateTexts();
};

}  // namespace game
