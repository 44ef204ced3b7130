// Marks a label as fixed text that takes the string table's text for its key.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace eng {
class TextLabel;
}

namespace game {

// Marks the label on its object as a fixed text: it shows the string table's text for `key`.
// Until the first table is loaded, and for a key the table does not hold, the label keeps the
// text it was authored with.
class LocalizedText : public eng::Component {
  public:
    std::string key;
    eng::Ref<eng::TextLabel> textObject;

    void awake() override;
    void start() override;
    // Sets the label from the table at once.
    void UpdateText();
    const std::string& authoredText() const { return authored_; }

  private:
    eng::Routine waitForTable();
    std::string authored_;
};

}  // namespace game
