// Pointer presses, clicks and drags on widgets, typing, and selection moves that repeat.
#include "engine/ui/input_module.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"
#include "engine/ui/raycast.h"
#include "engine/ui/slider.h"

namespace eng {

// Each update turns one frame of input into UI actions, and only while the event system on the
// same object is current. The pointer is handled first; after it a focused input field takes the
// keyboard alone, and otherwise the axes, submit and cancel act through the event system. The
// pressed button and the dragged slider are remembered across frames, from pointer down to pointer
// up.
void InputModule::update() {
    EventSystem* events = gameObject().getComponent<EventSystem>();
    Input* input = Input::of(engine());
    if (!input || !events || EventSystem::current(engine()) != events) return;
    pointer(*input, *events);
    // Returning here keeps moves, submit and cancel from also firing on input meant for the field.
    if (InputField* field = events->focused()) return edit(*input, *field);
    navigate(*input, *events);
    if (input->getButtonDown(submitButton))
        if (Button* b = events->selected(); b && b->usable()) b->click();
    if (input->getButtonDown(cancelButton)) events->onCancel.invoke();
}

void InputModule::onDisable() {
    // Ends the press without a click, so a held button still gets its onRelease.
    if (Button* b = pressed_.get()) b->release();
    pressed_ = nullptr;
    dragged_ = nullptr;
    moving_.reset();
}

// Both edges may come in one frame when a tap fell between two frames.
void InputModule::pointer(Input& input, EventSystem& events) {
    if (input.getPointerDown()) pointerDown(input, events);
    // Also runs on the release frame, so a tap shorter than a frame still sets the slider.
    if (Slider* s = dragged_.get(); s && (input.getPointer() || input.getPointerUp()))
        s->setFromPointer(input.pointerPosition().x);
    if (input.getPointerUp()) pointerUp(input);
}

void InputModule::pointerDown(Input& input, EventSystem& events) {
    GameObject* hit = widgetAt(engine(), input.pointerPosition());
    InputField* field = hit ? hit->getComponent<InputField>() : nullptr;
    events.setFocused(field);
    if (!hit) return;
    if (Button* b = hit->getComponent<Button>(); b && b->usable()) {
        b->press();
        pressed_ = b;
    }
    if (Slider* s = hit->getComponent<Slider>(); s && s->interactable) dragged_ = s;
}

void InputModule::pointerUp(Input& input) {
    dragged_ = nullptr;
    Button* b = pressed_.get();
    pressed_ = nullptr;
    // A button disabled during the press has already released itself, so release() returns false
    // and no click follows.
    if (!b || !b->release()) return;
    GameObject* hit = widgetAt(engine(), input.pointerPosition());
    if (hit == &b->gameObject() && b->usable()) b->click();
}

void InputModule::edit(Input& input, InputField& field) {
    field.type(input.textThisFrame());
    if (input.getKeyDown(Key::Backspace)) field.erase();
    if (input.getKeyDown(Key::Return) || input.getKeyDown(Key::Escape)) field.endEdit();
}

std::optional<MoveDirection> InputModule::moveDirection(Input& input) const {
    const float h = input.getAxis(horizontalAxis), v = input.getAxis(verticalAxis);
    if (std::fabs(h) < Input::kButtonThreshold && std::fabs(v) < Input::kButtonThreshold)
        return std::nullopt;
    // Ties go to the horizontal axis: h = 0.8 with v = -0.8 moves right.
    if (std::fabs(h) >= std::fabs(v)) return h > 0 ? MoveDirection::Right : MoveDirection::Left;
    return v > 0 ? MoveDirection::Up : MoveDirection::Down;
}

void InputModule::navigate(Input& input, EventSystem& events) {
    const auto direction = moveDirection(input);
    const double now = engine().time().realTime();
    // A changed direction moves at once; with a delay of 0.3, one first held at 10.0 repeats from
    // 10.3. Centring the axes empties moving_, so the next push is fresh again.
    const bool fresh = direction != moving_;
    moving_ = direction;
    if (!direction || (!fresh && now < nextMove_)) return;
    nextMove_ = now + repeatDelay;
    Button* from = events.selected();
    if (Button* to = from ? from->neighbour(*direction) : nullptr) events.setSelected(to);
}

}  // namespace eng
