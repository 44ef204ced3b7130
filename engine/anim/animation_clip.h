// Animation clips: keyframes (position, scale, colour, active) on an object and its children.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/anim/animation_event.h"
#include "engine/core/math.h"

namespace eng {

class GameObject;

// Moments of a clip that happen once each time playback passes them: switching an object's
// active flag, and events.
struct ActiveKey {
    std::string path;
    bool active = true;
};
struct AnimationCue {
    double time = 0;
    std::variant<ActiveKey, AnimationEvent> what;
};

// A timeline of keyframes and events, written in code by content:
//
//   AnimationClip pop(0.4);
//   pop.track().scale(0, {0, 0}).scale(0.25, {1.2f, 1.2f}).scale(0.4, {1, 1});
//   pop.track("glow").alpha(0, 1).alpha(0.4, 0).active(0.4, false);
//   pop.addEvent(0.4, &Collectable::Vanish, "Vanish");
//
// Positions, scales and colours are interpolated linearly between keys and hold their first and
// last values outside them; colour and alpha tint the target's first Tintable component.
class AnimationClip {
    template <class V>
    struct Key {
        double time;
        V value;
    };
    struct Curves {
        std::string path;  // below the animated object; empty for the object itself
        std::vector<Key<Vec2>> position, anchoredPosition, scale;
        std::vector<Key<Color>> color;
        std::vector<Key<float>> alpha;
    };

public:
    explicit AnimationClip(double length = 1, bool loop = false)
        : length_(length < 0 ? 0 : length), loop_(loop) {}

    double length() const { return length_; }
    bool loop() const { return loop_; }

    // The keys of one object: the animated one, or the child at a slash path below it.
    class Keys {
    public:
        Keys& position(double time, Vec2 v);
        Keys& anchoredPosition(double time, Vec2 v);
        Keys& scale(double time, Vec2 v);
        Keys& color(double time, Color c);
        Keys& alpha(double time, float a);
        Keys& active(double time, bool on);  // set as playback passes the key

    private:
        friend class AnimationClip;
        Keys(AnimationClip* clip, size_t curves) : clip_(clip), curves_(curves) {}
        Curves& curves() const { return clip_->curves_[curves_]; }
        AnimationClip* clip_;
        size_t curves_;
    };
    Keys track(std::string_view path = {});

    // An event calls a handler of a component of the animated object: `&TitleScreen::OpenMenu`,
    // or `&CoinCounter::Credit` with its int argument. Without a name it is called after its
    // class and time ("CoinCounter@1.5").
    template <class T, class R>
    AnimationClip& addEvent(double time, R (T::*handler)(), std::string name = {}) {
        return addCue(time, AnimationEvent::of(handler, std::move(name)));
    }
    template <class T, class R>
    AnimationClip& addEvent(double time, R (T::*handler)(int), int argument,
                            std::string name = {}) {
        return addCue(time, AnimationEvent::of(handler, argument, std::move(name)));
    }

    // Playback, for the animator: the pose at a time, and the cues in time order.
    void sample(GameObject& root, double time) const;
    const std::vector<AnimationCue>& cues() const { return cues_; }
    const AnimationEvent* findEvent(std::string_view name) const;

    // The object a track or key applies to.
    static GameObject* target(GameObject& root, std::string_view path);

private:
    AnimationClip& addCue(double time, AnimationEvent event);
    void insertCue(AnimationCue cue);

    double length_;
    bool loop_;
    std::vector<Curves> curves_;
    std::vector<AnimationCue> cues_;
};

}  // namespace eng
