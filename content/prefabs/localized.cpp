#include "content/prefabs/localized.h"

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "game/gameplay/level_controller.h"
#include "game/localization/localization_manager.h"
#include "game/localization/localized_text.h"
#include "game/localization/rtl_text_mesh_options.h"

namespace content {

namespace {

// The managers' own labels belong to the string tables; a screen's to its level controller.
void enrol(game::LocalizedText* text) {
    eng::GameObject& o = text->gameObject();
    if (auto* tables = o.root()->getComponentInChildren<game::LocalizationManager>()) {
        tables->loclizedTexts.push_back(text);
        return;
    }
    for (const auto& root : o.scene()->roots())
        if (auto* level = root->getComponent<game::LevelController>()) {
            level->loclizedTexts.push_back(text);
            return;
        }
}

bool centred(eng::TextAlignment a) {
    using A = eng::TextAlignment;
    return a == A::Center || a == A::Top || a == A::Bottom;
}

}  // namespace

eng::TextLabel* localized(eng::TextLabel* label, const std::string& key, bool followLanguage) {
    if (!label) return label;
    eng::GameObject& o = label->gameObject();
    auto* text = o.addComponent<game::LocalizedText>();
    text->key = key;
    enrol(text);
    if (followLanguage && !o.getComponent<game::RTLTextMeshOptions>()) {
        auto* options = o.addComponent<game::RTLTextMeshOptions>();
        options->centerlizedText = centred(label->alignment());
        options->customWordSpacing = true;  // the authored spacing in both languages
        options->arWordSpacing = options->enWordSpacing = label->wordSpacing();
    }
    return label;
}

eng::TextLabel* localized(eng::Button* button, const std::string& key) {
    if (!button) return nullptr;
    eng::GameObject* caption = button->gameObject().findChild("caption");
    return localized(caption ? caption->getComponent<eng::TextLabel>() : nullptr, key);
}

}  // namespace content
