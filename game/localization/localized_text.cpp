// A keyed label: the table's text for its key, or its authored text.
#include "game/localization/localized_text.h"

#include "engine/core/object.h"
#include "engine/ui/text_label.h"
#include "game/localization/localization_manager.h"

namespace game {

namespace {
bool tableReady() {
    const LocalizationManager* m = LocalizationManager::instance.get();
    return m && m->GetIsReady();
}
}  // namespace

void LocalizedText::awake() {
    textObject = gameObject().getComponent<eng::TextLabel>();
    if (textObject) authored_ = textObject->text();
}

void LocalizedText::start() {
    StartCoroutine(waitForTable());
}

eng::Routine LocalizedText::waitForTable() {
    while (!tableReady()) co_await eng::waitFrame();
    UpdateText();
}

// A key the table lacks keeps the authored text: showing the text of whichever key was looked
// up last would put one label's words on another.
void LocalizedText::UpdateText() {
    LocalizationManager* m = LocalizationManager::instance.get();
    eng::TextLabel* label = textObject.get();
    if (!m || !label) return;
    label->setText(m->find(key) ? m->GetLocalizedValue(key) : authored_);
}

}  // namespace game
