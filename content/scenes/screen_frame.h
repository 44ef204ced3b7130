// What every screen around the games is built on: its controllers, canvas, sky and event
// system, its buttons, heading and way home.
#pragma once

#include <string>

#include "engine/core/math.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "game/core/types.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/independent_button.h"

namespace eng {
class EventSystem;
class GameObject;
class Scene;
}  // namespace eng

namespace game {
class LevelController;
class SceneController;
}  // namespace game

namespace content {

using Hooks = game::ImplementFuncOnAnimation;
using Buttons = game::IndependentButton;
inline const eng::Color kInk{0.25f, 0.13f, 0.02f, 1};
inline const eng::Color kHeading{0.48f, 0.24f, 0.04f, 1};  // warm and dark enough for the pale sky

// What every screen holds: its level controller, the scene controller, a canvas with the sky,
// and an event system whose selection starts on `first`.
struct Screen {
    eng::Scene& scene;
    game::LevelController* level;
    eng::GameObject* canvas;
    eng::GameObject* controller = nullptr;  // carries the SceneController
    eng::EventSystem* events = nullptr;
};

Screen screen(eng::Scene& scene, game::SceneType kind, const char* sky = "background");

// A screen's button: the orange pill with a caption.
eng::Button* button(Screen& s, const std::string& name, eng::GameObject* parent, eng::Vec2 at,
                    const std::string& text, eng::Vec2 size = {560, 150});

void select(eng::Button* first, Screen& s);

// The same call on the button's own object, through the component that handles it there.
template <class C>
void onClick(eng::Button* b, void (C::*handler)()) {
    if (!b->gameObject().getComponent<C>()) b->gameObject().addComponent<C>();
    b->onClick.add(eng::bind(b->gameObject(), handler));
}

// A screen's heading: the string table's text for `key`, `en` until the table is there.
eng::GameObject* title(Screen& s, const char* key, const char* en, float y);

// The way home at the foot of a screen, also on Escape or the pad's B.
eng::Button* homeButton(Screen& s, void (game::SceneController::*home)(),
                        eng::GameObject* parent = nullptr, eng::Vec2 at = {0, -800});

}  // namespace content
