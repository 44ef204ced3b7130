// Event systems: the last created active one is current and owns selection and focus.
#include "engine/ui/event_system.h"

#include <vector>

#include "engine/ui/button.h"
#include "engine/ui/input_field.h"

namespace eng {

namespace {

// Every event system created, oldest first; destroyed ones read empty and are dropped.
std::vector<Ref<EventSystem>>& created() {
    static std::vector<Ref<EventSystem>> all;
    return all;
}

}  // namespace

EventSystem* EventSystem::current(Engine& engine) {
    const auto& all = created();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        EventSystem* e = it->get();
        if (e && &e->engine() == &engine && e->isActiveAndEnabled()) return e;
    }
    return nullptr;
}

void EventSystem::setSelected(Button* button) {
    selected_ = button;
}

void EventSystem::setFocused(InputField* field) {
    InputField* previous = focused_.get();
    if (previous == field) return;
    focused_ = field;
    if (previous) previous->onEndEdit.invoke(previous->text());
}

void EventSystem::awake() {
    auto& all = created();
    std::erase_if(all, [](const Ref<EventSystem>& e) { return !e; });
    all.push_back(this);
}

}  // namespace eng
