// Buttons pressed and released, and the nearest usable neighbour found in each direction.
#include "engine/ui/button.h"

#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/rect.h"

namespace eng {

namespace {

// Screen directions: y grows downwards.
Vec2 unit(MoveDirection d) {
    switch (d) {
        case MoveDirection::Up:
            return {0, -1};
        case MoveDirection::Down:
            return {0, 1};
        case MoveDirection::Left:
            return {-1, 0};
        case MoveDirection::Right:
            break;
    }
    return {1, 0};
}

template <class F>
void forEachButton(const GameObject& object, F&& visit) {
    if (Button* b = object.getComponent<Button>()) visit(*b);
    for (const auto& child : object.children()) forEachButton(*child, visit);
}

}  // namespace

bool Button::selected() const {
    EventSystem* events = EventSystem::current(engine());
    return events && events->selected() == this;
}

void Button::press() {
    if (pressed_ || !usable()) return;
    pressed_ = true;
    onPress.invoke();
}

bool Button::release() {
    if (!pressed_) return false;
    pressed_ = false;
    onRelease.invoke();
    return true;
}

Button* Button::neighbour(MoveDirection direction) const {
    const Ref<Button>* explicitOne[] = {&navUp, &navDown, &navLeft, &navRight};
    if (Button* b = explicitOne[size_t(direction)]->get(); b && b->usable()) return b;
    return nearest(direction);
}

// Prefers buttons close to the line of the move and close by: the score is the distance along
// the move over the square of the whole distance.
Button* Button::nearest(MoveDirection direction) const {
    const Canvas* canvas = canvasOf(gameObject());
    const auto from = screenRect(gameObject());
    if (!canvas || !from) return nullptr;
    const Vec2 d = unit(direction);
    Button* best = nullptr;
    float bestScore = 0;
    forEachButton(canvas->gameObject(), [&](Button& b) {
        if (&b == this || !b.usable()) return;
        const Vec2 v = screenRect(b.gameObject())->center() - from->center();
        const float along = v.x * d.x + v.y * d.y;
        if (along <= 0) return;
        const float score = along / (v.x * v.x + v.y * v.y);
        if (score > bestScore) {
            bestScore = score;
            best = &b;
        }
    });
    return best;
}

void Button::describe(nlohmann::json& out) const {
    out["interactable"] = interactable;
}

}  // namespace eng
