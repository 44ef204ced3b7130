// Animators: state machines of clips with bool and trigger parameters and ordered transitions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/animation_clip.h"
#include "engine/core/component.h"

namespace eng {

enum class AnimatorUpdate {
    GameTime,  // stands still while the game is paused
    RealTime,  // runs while paused: the pause screen's own animations
};

// A state machine of clips. Content declares parameters, states and transitions:
//
//   animator->addTrigger("open");
//   animator->addBool("visible", true);
//   animator->addState("hidden", hiddenClip);
//   animator->addState("shown", showClip);
//   animator->addTransition({.from = "hidden", .to = "shown", .when = {{"open"}}});
//   animator->addTransition({.to = "hidden", .when = {{"visible", false}}});  // from any state
//
// The first state added is the default, entered at start-up. A state's clip starts at time 0
// with its keys at 0 applied at once. Each frame the clip advances, then at most one
// transition is taken: those from any state first (never to the current state), then those
// from the current one, in the order added.
class Animator : public Component {
public:
    struct Condition {
        std::string parameter{};
        bool value = true;  // a bool must equal it; a trigger must be set
    };
    struct Transition {
        std::string from{};  // empty: from any state
        std::string to{};
        std::vector<Condition> when{};
        bool hasExitTime = false;  // waits until the clip has played this far (1: to its end)
        double exitTime = 1;
    };

    AnimatorUpdate updateMode = AnimatorUpdate::GameTime;

    void addBool(std::string name, bool initial = false);
    void addTrigger(std::string name);
    void addState(std::string name, AnimationClip clip, double speed = 1);
    bool setDefaultState(std::string_view name);
    // States and parameters must be declared first; a transition naming an unknown one is
    // reported and left out.
    bool addTransition(const Transition& transition);

    void setBool(std::string_view name, bool value);
    bool getBool(std::string_view name) const;  // a trigger reads as whether it is set
    // A trigger stays set until a transition that waits for it is taken.
    void setTrigger(std::string_view name);
    void resetTrigger(std::string_view name);
    bool play(std::string_view state);

    std::string_view currentState() const;
    // Time in the current state over its clip's length: 1 at the end of the first pass, more
    // for later passes of a looping clip.
    double normalizedTime() const;
    // An event of any of the clips, by name.
    const AnimationEvent* findEvent(std::string_view name) const;

    // Advances by `dt` seconds of the time this animator follows; the animation system calls it.
    void advance(double dt);

    void awake() override;
    void start() override;
    void describe(nlohmann::json& out) const override;

private:
    struct Parameter {
        std::string name;
        bool trigger;
        bool value;
    };
    struct State {
        std::string name;
        AnimationClip clip;
        double speed;
    };
    struct Rule {
        int from;  // -1: any state
        int to;
        std::vector<std::pair<int, bool>> when;  // parameter index, value
        bool hasExitTime;
        double exitTime;
    };

    int stateIndex(std::string_view name) const;
    Parameter* parameter(std::string_view name, bool trigger);
    void enter(int state);
    bool playFor(double step);
    bool runCues(double from, double to, uint64_t entry);
    void fire(const AnimationEvent& event);
    bool ready(const Rule& rule) const;
    void takeTransition();

    std::vector<Parameter> parameters_;
    std::vector<State> states_;
    std::vector<Rule> rules_;
    int default_ = 0;
    int current_ = -1;
    double time_ = 0;       // in the clip's current pass
    double elapsed_ = 0;    // in the state, all passes
    bool settled_ = false;  // a finished clip has left its last pose and lets go
    uint64_t entries_ = 0;  // counts state entries, so cues can tell that a handler switched
};

// The script driver's `anim TARGET EVENT [INT]`: calls the handler of the event of that name of
// the animator on the target or its nearest ancestor with one, as if the event had fired.
// Returns an empty string, or what went wrong.
std::string fireAnimationEvent(GameObject& target, std::string_view eventName,
                               std::optional<int> arg);

}  // namespace eng
