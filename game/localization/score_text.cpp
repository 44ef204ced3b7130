// The score line of a game screen laid out for the language.
#include "game/localization/score_text.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/ui/text_label.h"
#include "game/core/game_manager.h"
#include "game/core/game_screen.h"

namespace game {

namespace {

// Moves `o` to the horizontal place of `place`, keeping its own height.
void takeHorizontalPlace(eng::GameObject& o, const eng::GameObject& place) {
    // Anchored positions are relative to the parent, so copying x is meaningful only between
    // siblings. Otherwise the world x is used and the depth is reset.
    if (o.hasLayout() && place.hasLayout() && o.parent() == place.parent()) {
        o.layout().anchoredPosition.x = place.layout().anchoredPosition.x;
        return;
    }
    o.setWorldPosition({place.worldPosition().x, o.worldPosition().y});
    o.transform().depth = 0;
}

// Puts `o` under `place`, onto it.
void moveOnto(eng::GameObject& o, eng::GameObject& place) {
    // The parent is changed first because the placement that follows is relative to it.
    o.engine().setParent(&o, &place);
    if (o.hasLayout()) {
        eng::RectLayout& layout = o.layout();
        // With both anchors on the pivot point of `place` and no offset, the pivot of `o` lands
        // exactly on the pivot of `place`.
        layout.anchorMin = layout.anchorMax = std::as_const(place).layout().pivot;
        layout.anchoredPosition = {};
    } else {
        o.setWorldPosition(place.worldPosition());
    }
    o.transform().depth = 0;
}

// A null object, or one without a label, is passed over.
void align(eng::GameObject* o, eng::TextAlignment a) {
    if (auto* label = o ? o->getComponent<eng::TextLabel>() : nullptr) label->setAlignment(a);
}

}  // namespace

// Title and score swap places and alignments together, so their texts meet in the middle. In
// English the title takes `pos1` aligned right and the score `pos2` aligned left; in Arabic the
// title takes `pos2` aligned left and the score `pos1` aligned right.
void ScoreText::start() {
    const bool arabic = currentLanguageRightToLeft();
    eng::GameObject* container = textContainer.get();
    eng::GameObject* side = (arabic ? arTextPosition : enTextPosition).get();
    if (container && side) moveOnto(*container, *side);
    eng::GameObject* titlePlace = (arabic ? pos2 : pos1).get();
    eng::GameObject* scorePlace = (arabic ? pos1 : pos2).get();
    if (scoreTitle && titlePlace) takeHorizontalPlace(*scoreTitle, *titlePlace);
    if (scoresText && scorePlace) takeHorizontalPlace(*scoresText, *scorePlace);
    align(scoreTitle.get(), arabic ? eng::TextAlignment::Left : eng::TextAlignment::Right);
    align(scoresText.get(), arabic ? eng::TextAlignment::Right : eng::TextAlignment::Left);
    const GameScreen* screen = GameScreen::current.get();
    if (eng::GameObject* mango = mangoIcon.get();
        mango && screen && screen->mode() == LevelMode::VivarIzozi) {
        const float x = mango->transform().localScale.x;
        // Flips only when the sign is wrong for the language, so running it again changes nothing:
        // in Arabic 1.5 becomes -1.5 and then stays.
        if (arabic ? x > 0 : x < 0) Flip(*mango);
    }
}

void ScoreText::Flip(eng::GameObject& obj) {
    obj.transform().localScale.x = -obj.transform().localScale.x;
}

}  // namespace game
