// The frame every screen around the games is built on.
#include "content/scenes/screen_frame.h"

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "engine/core/scene.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_module.h"
#include "engine/ui/text_label.h"
#include "game/gameplay/level_controller.h"
#include "game/screens/scene_controller.h"

namespace content {

// The scene creates the objects, and the returned Screen merely points at them. With a null `sky`
// neither the backdrop nor the picture is made.
Screen screen(eng::Scene& scene, game::SceneType kind, const char* sky) {
    auto* level = scene.create("LevelController")->addComponent<game::LevelController>();
    level->sceneType = kind;
    eng::GameObject* controller = scene.create("SceneController");
    controller->addComponent<game::SceneController>();
    eng::GameObject* canvas = scene.create("Canvas");
    canvas->addComponent<eng::Canvas>();
    // The sky goes in as the canvas's first child, so that widgets added later lie over it.
    if (sky) image(scene, "sky", fullScreen(scene, "backdrop", canvas), {0, 0}, {1080, 1920}, sky);
    eng::GameObject* events = scene.create("EventSystem");
    auto* es = events->addComponent<eng::EventSystem>();
    events->addComponent<eng::InputModule>();
    return {scene, level, canvas, controller, es};
}

// Mind the argument order: here the size comes last, while the widget helper takes it before the
// art and the caption.
eng::Button* button(Screen& s, const std::string& name, eng::GameObject* parent, eng::Vec2 at,
                    const std::string& text, eng::Vec2 size) {
    return content::button(s.scene, name, parent, at, size, "button", text);
}

void select(eng::Button* first, Screen& s) {
    if (s.events) s.events->setSelected(first);
}

eng::GameObject* title(Screen& s, const char* key, const char* en, float y) {
    return &localized(label(s.scene, "heading", s.canvas, {0, y}, {980, 200}, en, 110,
                            eng::TextAlignment::Center, kHeading),
                      key)
                ->gameObject();
}

// Without a parent the button goes on the canvas itself. Needs a Screen with its controller and
// events set, as `screen` returns it, since both are used unchecked. The button is not selected
// here; the caller passes the result to `select` if the screen should start on it.
eng::Button* homeButton(Screen& s, void (game::SceneController::*home)(), eng::GameObject* parent,
                        eng::Vec2 at) {
    eng::Button* back = button(s, "backBtn", parent ? parent : s.canvas, at, "Back", {400, 130});
    localized(back, "common.back");
    back->onClick.add(eng::bind(*s.controller, home));
    s.events->onCancel.add(eng::bind(*s.controller, home));
    return back;
}

}  // namespace content
