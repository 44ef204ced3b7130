// A behaviour's place on its object: enabling it and starting and stopping its routines.
#include "engine/core/component.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/object.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const { return object_->transform(); }

Engine& Component::engine() const { return object_->engine(); }

bool Component::isActiveAndEnabled() const {
    return enabled_ && object_->activeInHierarchy() && !object_->destroyed();
}

void Component::setEnabled(bool on) {
    if (enabled_ == on) return;
    enabled_ = on;
    // The flag changes even when no callback runs; an object that is unawoken or inactive gets
    // onEnable from the engine later, if the flag is still on by then.
    if (!awoken_ || !object_->activeInHierarchy() || object_->destroyed()) return;
    if (on)
        onEnable();
    else
        onDisable();
}

RoutineHandle Component::StartCoroutine(Routine routine) {
    if (!object_->activeInHierarchy() || object_->destroyed()) {
        Log::warning("routine not started: \"" + object_->name() + "\" is inactive");
        return {};
    }
    // Routines are registered under this component, which is how StopAllCoroutines and the
    // engine's deactivation step find them. A disabled component may still start one, since only
    // the object's state is checked above.
    return engine().routines().start(routine.release(), this);
}

void Component::StopCoroutine(RoutineHandle routine) { engine().routines().stop(routine); }

void Component::StopAllCoroutines() { engine().routines().stopAllOf(this); }

}  // namespace eng
