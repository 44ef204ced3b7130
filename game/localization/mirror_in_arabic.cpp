// Children on the opposite side in a right-to-left language.
#include "game/localization/mirror_in_arabic.h"

#include "engine/core/object.h"
#include "engine/ui/text_label.h"
#include "game/core/game_manager.h"

namespace game {

namespace {

eng::TextAlignment opposite(eng::TextAlignment a) {
    using A = eng::TextAlignment;
    switch (a) {
        case A::Left:
            return A::Right;
        case A::Right:
            return A::Left;
        case A::TopLeft:
            return A::TopRight;
        case A::TopRight:
            return A::TopLeft;
        case A::BottomLeft:
            return A::BottomRight;
        case A::BottomRight:
            return A::BottomLeft;
        default:
            return a;
    }
}

}  // namespace

// The authored places must be recorded before `TextModify`, which overwrites the same x values.
void MirrorInArabic::start() {
    for (const auto& child : gameObject().children())
        authored_.push_back(child->layout().anchoredPosition.x);
    TextModify();
}

// Each x is computed from the authored value, not the current one, so repeated calls do not drift:
// an authored -40 becomes 40 in Arabic and -40 again in English.
void MirrorInArabic::TextModify() {
    const bool mirror = currentLanguageRightToLeft();
    const auto& children = gameObject().children();
    for (size_t i = 0; i < children.size() && i < authored_.size(); ++i) {
        eng::GameObject& child = *children[i];
        child.layout().anchoredPosition.x = mirror ? -authored_[i] : authored_[i];
        // Alignments are turned in place with no authored copy, so they may turn only when the
        // direction changes; a second turn would undo the first.
        if (mirror != mirrored_)
            if (auto* label = child.getComponent<eng::TextLabel>())
                label->setAlignment(opposite(label->alignment()));
    }
    mirrored_ = mirror;
}

}  // namespace game
