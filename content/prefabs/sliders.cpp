// The slider canvases that slide a screen out and the next one in.
#include "content/prefabs/sliders.h"

#include "content/prefabs/widgets.h"
#include "engine/anim/animator.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/transition_controller.h"

namespace content {

namespace {
// Builds two full-screen curtains on one canvas and hands their animators to the transition
// controller. The first starts over the screen and moves off the top; the second waits above and
// comes down once "scroll_in" is set. Events at the ends of the clips call the handlers that start
// a level or open a game, so those steps wait for the movement to finish.
const eng::Color kCurtain{1, 0.55f, 0.12f, 1};
using Hooks = game::ImplementFuncOnAnimation;
}  // namespace

void sliders(eng::Scene& scene, game::TransitionController& transition, bool slideOut,
             SlideInEnd end) {
    eng::GameObject* canvas = scene.create("SliderCanvas");
    canvas->addComponent<eng::Canvas>()->sortOrder = 50;

    eng::GameObject* out = fullScreen(scene, "canvasSliderOut", canvas);
    out->addComponent<eng::Image>()->setColor(kCurtain);
    out->addComponent<Hooks>();
    eng::AnimationClip away(0.6, false);
    // 1920 is the reference height, so the curtain ends exactly one screen up.
    away.track().anchoredPosition(0, {0, 0}).anchoredPosition(0.6, {0, 1920});
    // The event sits at 0.6, the clip's full length, so the level starts only when the curtain has
    // cleared the screen.
    if (slideOut) away.addEvent(0.6, &Hooks::StartLevel, "StartLevel");
    auto* outAnimator = out->addComponent<eng::Animator>();
    outAnimator->addState("slideOut", away);

    eng::GameObject* in = fullScreen(scene, "canvasSliderIn", canvas);
    in->addComponent<eng::Image>()->setColor(kCurtain);
    in->addComponent<Hooks>();
    eng::AnimationClip hidden(0.1, false), cover(0.6, false);
    // Holds the curtain one screen up, the same place where the cover clip begins, so the change
    // of state makes no jump.
    hidden.track().anchoredPosition(0, {0, 1920});
    cover.track().anchoredPosition(0, {0, 1920}).anchoredPosition(0.6, {0, 0});
    if (end == SlideInEnd::StartVivureVorira)
        cover.addEvent(0.6, &Hooks::StartVivureVorira, "StartVivureVorira");
    if (end == SlideInEnd::StartVivarIzozi)
        cover.addEvent(0.6, &Hooks::StartVivarIzozi, "StartVivarIzozi");
    auto* inAnimator = in->addComponent<eng::Animator>();
    inAnimator->addBool("scroll_in");
    inAnimator->addState("away", hidden);
    inAnimator->addState("in", cover);
    inAnimator->addTransition({.from = "away", .to = "in", .when = {{"scroll_in", true}}});

    transition.canvasSliderIn = inAnimator;
    transition.canvasSliderOut = outAnimator;
    transition.SlideOut = slideOut;
    // The second curtain is built even for None; this flag tells the controller whether the screen
    // uses it.
    transition.SlideIn = end != SlideInEnd::None;
}

}  // namespace content
