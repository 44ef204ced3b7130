// One leaderboard row: rank badge, crown, name and score.
#include "content/prefabs/score_row.h"

#include "content/prefabs/widgets.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/localization/mirror_in_arabic.h"
#include "game/online/score_unit.h"

namespace content {

game::ScoreUnit* scoreRow(eng::GameObject& parent) {
    eng::Scene& scene = *parent.scene();
    // The first row's top edge sits at the top of the list.
    eng::GameObject* o = widget(scene, "scoreUnit", &parent, {0, 0}, {900, 58});
    o->layout().anchorMin = o->layout().anchorMax = {0.5f, 1};
    o->layout().pivot = {0.5f, 1};
    o->addComponent<game::MirrorInArabic>();  // the rank on the right in Arabic
    auto* row = o->addComponent<game::ScoreUnit>();
    row->tap = o->addComponent<eng::Button>();  // a tap plays the entry's game
    // the player's own row in the list: a pale band behind it
    row->ownMark = image(scene, "ownMark", o, {0, 0}, {940, 58}, "", {1, 0.93f, 0.6f, 1});
    row->ownMark->setActive(false);
    row->defaultSprite = "rank_plain";
    row->firstPosSprite = "rank_gold";
    row->crownSprite = "crown";
    // dark enough under the white figures, and under the first place's red ones
    row->defaultColor = {0.55f, 0.25f, 0.05f, 1};
    row->firstPosColor = {0.12f, 0.05f, 0, 1};
    row->scoreImg = image(scene, "scoreImg", o, {320, 0}, {220, 50}, "score_bar", row->defaultColor)
                        ->getComponent<eng::Image>();
    row->rankImg =
        image(scene, "rankImg", o, {-390, 0}, {54, 54}, "rank_plain")->getComponent<eng::Image>();
    row->rank = label(scene, "rank", o, {-390, 0}, {54, 50}, "", 30, eng::TextAlignment::Center,
                      {1, 1, 1, 1});
    row->username =
        label(scene, "username", o, {-30, 0}, {520, 54}, "", 44, eng::TextAlignment::Center);
    row->score = label(scene, "score", o, {320, 0}, {210, 50}, "", 34, eng::TextAlignment::Center,
                       {1, 1, 1, 1});
    eng::GameObject* crown = image(scene, "crown", o, {-320, 0}, {56, 46}, "crown");
    crown->setActive(false);
    row->crown = crown->getComponent<eng::Image>();
    return row;
}

}  // namespace content
