// The mode selection: Zureza Zozezi or Dodoz Udozi.
#include "content/scenes/screens.h"

#include <string>

#include "content/prefabs/localized.h"
#include "content/prefabs/replay_controls.h"
#include "content/prefabs/sliders.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/anim/animator.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "game/gameplay/level_controller.h"
#include "game/localization/mirror_in_arabic.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/independent_button.h"
#include "game/screens/screen_table.h"
#include "game/screens/transition_controller.h"

namespace content {

// Both cards come out of one loop, so what sets them apart is either in the Mode table or chosen
// through `endless`. Each card gets its own button, animator and Hooks. The animator goes into a
// field of the LevelController, and the press is bound to that controller's matching animation
// method.
void buildModeSelection(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::SELECTSCREEN);
    title(s, "modes.heading", "Choose a game", 720);
    struct Mode {
        const char* name;
        const char* key;
        const char* en;
        // Counted upwards from the middle of the canvas: cards 380 high at 250 and -250 end at 60
        // and -60, which leaves 120 between them.
        float y;
        const char* art;
    };
    eng::Button* first = nullptr;
    for (const Mode& m :
         {Mode{"vivureVorira", "modes.zurezaZozezi", "Zureza Zozezi", 250, "item1"},
          Mode{"vivarIzozi", "modes.dodozUdozi", "Dodoz Udozi", -250, "lucky_amulet"}}) {
        eng::GameObject* card = image(scene, m.name, s.canvas, {0, m.y}, {800, 380}, "panel");
        card->setTag("Button");
        card->addComponent<game::MirrorInArabic>();  // the picture leads in the reading direction
        image(scene, "icon", card, {-250, 0}, {220, 220}, m.art);
        localized(label(scene, "caption", card, {100, 0}, {500, 200}, m.en, 72,
                        eng::TextAlignment::Center, kInk),
                  m.key);
        auto* b = card->addComponent<eng::Button>();
        auto* a = card->addComponent<eng::Animator>();
        // `rest` keys the scale at 1 although nothing moves in it: after `lit` it brings the card
        // back from 1.06. Lit, a card 800 wide measures 848.
        eng::AnimationClip rest(0.1, false), lit(0.2, false);
        rest.track().scale(0, {1, 1});
        lit.track().scale(0, {1, 1}).scale(0.2, {1.06f, 1.06f});
        a->addBool("selected");
        a->addState("rest", rest);
        a->addState("lit", lit);
        // One bool drives both directions, so the card stays lit for as long as "selected" is true
        // and needs no second signal to go back.
        a->addTransition({.from = "rest", .to = "lit", .when = {{"selected", true}}});
        a->addTransition({.from = "lit", .to = "rest", .when = {{"selected", false}}});
        card->addComponent<Hooks>();
        // The std::string makes this compare characters, not the addresses of two literals. If the
        // first card were renamed in the table alone, `endless` would be false for both: both
        // would ask for a difficulty and both would write the `vivarIzozi` field.
        const bool endless = std::string(m.name) == "vivureVorira";
        (endless ? s.level->vivureVorira : s.level->vivarIzozi) = a;
        // Zureza Zozezi slides straight into its game; Dodoz Udozi asks for a difficulty first
        if (endless)
            b->onClick.add(eng::bind(*card, &Hooks::TransitionToVivureVorira));
        else
            b->onClick.add([hooks = eng::Ref<Hooks>(card->getComponent<Hooks>())] {
                // The index comes from the same table entry that registerScenes uses for the
                // difficulty builder, so the two cannot drift apart.
                if (hooks) hooks->LoadCertainScene(game::screens::kDifficulty.index);
            });
        b->onPress.add(eng::bind(s.level->gameObject(),
                                 endless ? &game::LevelController::VivureVoriraAnimation
                                         : &game::LevelController::VivarIzoziAnimation));
        if (!first) first = b;
    }
    watchBestButtons(scene, s.canvas);
    eng::Button* back = button(s, "backBtn", s.canvas, {0, -720}, "Back", {400, 130});
    localized(back, "common.back");
    // This also gives the back button its Buttons component, which the cancel binding below needs
    // on the same object.
    onClick(back, &Buttons::Back);
    s.events->onCancel.add(eng::bind(back->gameObject(), &Buttons::Back));  // Escape, the pad's B
    auto* transition =
        scene.create("TransitionController")->addComponent<game::TransitionController>();
    sliders(scene, *transition, false, SlideInEnd::StartVivureVorira);
    select(first, s);
}

}  // namespace content
