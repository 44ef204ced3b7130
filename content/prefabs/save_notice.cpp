// The save notice: one card per thing to tell, shown for a few seconds of real time in the top
// band between the pause button and the coin counter, above every screen's heading, so it
// covers nothing the player needs.
#include "content/prefabs/save_notice.h"

#include <vector>

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "engine/anim/animator.h"
#include "game/core/save_notice.h"

namespace content {

namespace {

constexpr eng::Vec2 kAt{-110, 885}, kSize{520, 132};
constexpr double kShownSeconds = 6, kSavedSeconds = 2.5;

}  // namespace

void saveNotice(eng::Scene& scene, eng::GameObject* canvas) {
    eng::GameObject* box = widget(scene, "saveNotice", canvas, kAt, kSize);
    const struct Look {
        const char* trigger;
        const char* text;
        const char* key;
        eng::Color colour;
        double seconds;
    } looks[] = {
        {"failed",
         "We couldn't save your game just now. We'll keep trying!",
         "save.failed",
         {1, 0.86f, 0.82f, 1},
         kShownSeconds},
        {"restored",
         "Your newest save got broken, so we brought back the one before it.",
         "save.restored",
         {1, 0.93f, 0.78f, 1},
         kShownSeconds},
        {"reset",
         "Your saved game got broken, so you start fresh.",
         "save.reset",
         {1, 0.93f, 0.78f, 1},
         kShownSeconds},
        {"saved", "Your game is saved!", "save.saved", {0.86f, 0.96f, 0.84f, 1}, kSavedSeconds},
    };
    auto* a = box->addComponent<eng::Animator>();
    a->updateMode = eng::AnimatorUpdate::RealTime;
    eng::AnimationClip hidden(0.1, false);
    for (const Look& l : looks) {
        // a flat card: all of its room is for the words
        eng::GameObject* card = image(scene, l.trigger, box, {0, 0}, kSize, "", l.colour);
        localized(label(scene, "text", card, {0, 0}, {kSize.x - 24, kSize.y - 8}, l.text, 29),
                  l.key);
        card->setActive(false);
        hidden.track(l.trigger).active(0, false);
    }
    a->addState("hidden", hidden);
    for (const Look& l : looks) {
        eng::AnimationClip shown(l.seconds, false);
        for (const Look& other : looks) shown.track(other.trigger).active(0, &other == &l);
        a->addTrigger(l.trigger);
        a->addState(l.trigger, shown);
        a->addTransition({.to = l.trigger, .when = {{l.trigger}}});
        a->addTransition({.from = l.trigger, .to = "hidden", .hasExitTime = true});
    }
    box->addComponent<game::SaveNotice>()->look = a;
}

}  // namespace content
