// Keyed labels: the string table's text, and the language's side unless code lays them out.
#include "content/prefabs/localized.h"

#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "game/localization/localized_text.h"
#include "game/localization/rtl_text_mesh_options.h"

namespace content {

namespace {

// Attaches the components that tie a label to its string key and to the language's side. The
// alignment at the time of the call decides whether it counts as centred: Center, Top and Bottom
// do, Left does not.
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
    // Options already on the label are kept as they are, so settings made before this call
    // survive.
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
    // The caption is found by its child name; without one, null goes through the label overload
    // and comes back as null.
    eng::GameObject* caption = button->gameObject().findChild("caption");
    return localized(caption ? caption->getComponent<eng::TextLabel>() : nullptr, key);
}

}  // namespace content
