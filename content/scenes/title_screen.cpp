// The title screen: play, the shop, the settings and the leaderboard.
#include "content/scenes/screens.h"

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/anim/animator.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/gameplay/level_controller.h"
#include "game/localization/mirror_in_arabic.h"
#include "game/online/auth_controller.h"
#include "game/online/highscore_controller.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/independent_button.h"
#include "game/screens/scene_controller.h"

namespace content {

// Fills the frame that screen() returns with a picture, four buttons and a full-screen colour
// mask, and wires each button to its click handler as it is made. Two animators are set up: one
// loops a glow inside the start button's holder, the other fades the mask out and then calls
// handlers on it. The frame's level object is given the first animator and the mask.
void buildTitleScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::TITLESCREEN);
    scene.create("AuthController")->addComponent<game::AuthController>();  // signs in once per run
    title(s, "title.name", "Yumbler", 600);
    image(scene, "hero", s.canvas, {0, 250}, {380, 340}, "yumbler");

    // the start button sits on child 1 of its animated holder
    eng::GameObject* holder = widget(scene, "startBtn", s.canvas, {0, -120}, {640, 200});
    image(scene, "glow", holder, {0, 0}, {640, 200}, "glow", {1, 0.9f, 0.4f, 0.55f});
    eng::Button* start = button(s, "start", holder, {0, 0}, "Play", {600, 180});
    localized(start, "common.play");
    onClick(start, &Buttons::StartGame);
    auto* pulse = holder->addComponent<eng::Animator>();
    eng::AnimationClip breathe(1.6, true);
    // The path is looked up below the holder, so the glow swells while the button keeps its size.
    // The first and last keys are equal, so the loop restarts without a jump; at 0.4 s the scale
    // is halfway, {1.04, 1.075}.
    breathe.track("glow").scale(0, {1, 1}).scale(0.8, {1.08f, 1.15f}).scale(1.6, {1, 1});
    pulse->addState("breathe", breathe);
    s.level->startBtn = pulse;

    // the shop first in the reading direction
    eng::GameObject* pair = widget(scene, "menuPair", s.canvas, {0, -400}, {1000, 140});
    pair->addComponent<game::MirrorInArabic>();
    // The two buttons span -490 to -30 and 30 to 490, which leaves a gap of 60 and fits the pair's
    // width of 1000.
    eng::Button* shop = button(s, "shopBtn", pair, {-260, 0}, "Shop", {460, 140});
    localized(shop, "title.shop");
    shop->onClick.add(eng::bind(*s.controller, &game::SceneController::ShopScreen));
    eng::Button* settings = button(s, "settingsBtn", pair, {260, 0}, "Settings", {460, 140});
    localized(settings, "title.settings");
    settings->onClick.add(eng::bind(*s.controller, &game::SceneController::SettingScreen));
    eng::Button* board =
        button(s, "leaderboardBtn", s.canvas, {0, -600}, "Leaderboard", {560, 140});
    localized(board, "title.leaderboard");
    board->onClick.add(eng::bind(*s.controller, &game::SceneController::HighscoreScreen));

    // the opening mask fades once per run
    eng::GameObject* mask = fullScreen(scene, "titleScreenTransitionBG", s.canvas);
    mask->addComponent<eng::Image>()->setColor({1, 0.55f, 0.12f, 1});
    // Clip events look for their handler on the animated object itself, so both components must
    // sit on the mask; without them the events only log a warning.
    mask->addComponent<Buttons>();
    mask->addComponent<Hooks>();
    auto* fade = mask->addComponent<eng::Animator>();
    eng::AnimationClip clear(0.8, false);
    clear.track().alpha(0, 1).alpha(0.8, 0);
    // Cues at the same time fire in the order they were added. This one comes first because a cue
    // that deactivates the object stops the ones after it.
    clear.addEvent(0.8, &Buttons::DisableTitleScreenMask, "DisableTitleScreenMask");
    clear.addEvent(0.8, &Hooks::DisableObject, "DisableObject");
    fade->addState("clear", clear);
    s.level->titleScreenTransitionBG = mask;
    select(start, s);
}

}  // namespace content
