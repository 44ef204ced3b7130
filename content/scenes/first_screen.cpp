// The first screen: the splash that opens the title.
#include "content/scenes/screens.h"

#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/anim/animator.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/screen_table.h"

namespace content {

void buildFirstScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::NONE);
    title(s, "title.name", "Yumbler", 200);
    image(scene, "hero", s.canvas, {0, -250}, {420, 380}, "yumbler");
    // the splash stays a moment, then opens the title
    auto* a = s.canvas->addComponent<eng::Animator>();
    eng::AnimationClip splash(1.5, false);
    splash.track("hero").scale(0, {0.6f, 0.6f}).scale(0.5, {1.1f, 1.1f}).scale(0.8, {1, 1});
    splash.addEvent(1.5, &Hooks::LoadCertainScene, game::screens::kTitle.index, "LoadCertainScene");
    a->addState("splash", splash);
    s.canvas->addComponent<Hooks>();
}

}  // namespace content
