// Building clips and playing them back: keys kept in time order, poses interpolated between them.
#include "engine/anim/animation_clip.h"

#include <algorithm>
#include <cstdio>

#include "engine/anim/tintable.h"
#include "engine/core/object.h"

namespace eng {

namespace {

// Stores a clip as one set of curves for each object path plus a single list of timed cues, and
// turns a time into a pose. The Keys builder adds keys to the curves, while active switches and
// events become cues. Sampling interpolates the curves and writes the result straight to the
// objects; it never fires cues, which the animator does by walking the sorted list.
Vec2 lerp(Vec2 a, Vec2 b, float f) {
    return a + (b - a) * f;
}
float lerp(float a, float b, float f) {
    return a + (b - a) * f;
}
Color lerp(Color a, Color b, float f) {
    return {lerp(a.r, b.r, f), lerp(a.g, b.g, f), lerp(a.b, b.b, f), lerp(a.a, b.a, f)};
}

// Keys stay in time order; a key at the same time as others goes after them, so two keys at
// one time make a jump.
template <class K>
void insertKey(std::vector<K>& keys, K key) {
    auto at = std::upper_bound(keys.begin(), keys.end(), key.time,
                               [](double t, const K& k) { return t < k.time; });
    keys.insert(at, std::move(key));
}

// The keys must not be empty, since front() and back() are read without a check; sample tests each
// curve first.
template <class V, class K>
V valueAt(const std::vector<K>& keys, double t) {
    // Finds the first key strictly later than t, so prev.time <= t < next.time and the division
    // below is never by zero. With keys 0 at 0 s and 1 at 0.4 s, t = 0.1 gives a fraction of 0.25
    // and the value 0.25.
    auto next = std::upper_bound(keys.begin(), keys.end(), t,
                                 [](double time, const K& k) { return time < k.time; });
    if (next == keys.begin()) return keys.front().value;
    if (next == keys.end()) return keys.back().value;
    const K& prev = *(next - 1);
    return lerp(prev.value, next->value, float((t - prev.time) / (next->time - prev.time)));
}

}  // namespace

AnimationClip::Keys& AnimationClip::Keys::position(double time, Vec2 v) {
    insertKey(curves().position, Key<Vec2>{time, v});
    return *this;
}

AnimationClip::Keys& AnimationClip::Keys::anchoredPosition(double time, Vec2 v) {
    insertKey(curves().anchoredPosition, Key<Vec2>{time, v});
    return *this;
}

AnimationClip::Keys& AnimationClip::Keys::scale(double time, Vec2 v) {
    insertKey(curves().scale, Key<Vec2>{time, v});
    return *this;
}

AnimationClip::Keys& AnimationClip::Keys::color(double time, Color c) {
    insertKey(curves().color, Key<Color>{time, c});
    return *this;
}

AnimationClip::Keys& AnimationClip::Keys::alpha(double time, float a) {
    insertKey(curves().alpha, Key<float>{time, a});
    return *this;
}

AnimationClip::Keys& AnimationClip::Keys::active(double time, bool on) {
    // A flag has no values in between, so it is stored as a cue, with its own copy of the path
    // because all tracks share one cue list.
    clip_->insertCue({time, ActiveKey{curves().path, on}});
    return *this;
}

AnimationClip::Keys AnimationClip::track(std::string_view path) {
    // Asking for the same path again continues its curves instead of starting a second set.
    for (size_t i = 0; i < curves_.size(); ++i)
        if (curves_[i].path == path) return {this, i};
    curves_.push_back({std::string(path), {}, {}, {}, {}, {}});
    // The handle holds an index, not a pointer, so it still works after later tracks make the
    // vector reallocate. It also points to this clip, which must stay in place while the handle is
    // used.
    return {this, curves_.size() - 1};
}

AnimationClip& AnimationClip::addCue(double time, AnimationEvent event) {
    // The name uses the time as given, before clamping: an event at 2 s in a 1.5 s clip is named
    // "@2" but fires at 1.5 s.
    if (event.name.empty()) {
        char at[32];
        std::snprintf(at, sizeof at, "@%g", time);
        event.name = event.handlerClass + at;
    }
    insertCue({time, std::move(event)});
    return *this;
}

void AnimationClip::insertCue(AnimationCue cue) {
    // Negative times move to 0 as well. Curve keys are not clamped, so one past the end still
    // shapes the motion leading up to it.
    cue.time = std::clamp(cue.time, 0.0, length_);  // a cue past the end would never happen
    insertKey(cues_, std::move(cue));
}

GameObject* AnimationClip::target(GameObject& root, std::string_view path) {
    return path.empty() ? &root : root.findChild(path);
}

void AnimationClip::sample(GameObject& root, double time) const {
    for (const Curves& c : curves_) {
        GameObject* o = target(root, c.path);
        // A path with no matching child is skipped, and the remaining tracks still play.
        if (!o) continue;
        if (!c.position.empty()) o->transform().localPosition = valueAt<Vec2>(c.position, time);
        if (!c.anchoredPosition.empty())
            o->layout().anchoredPosition = valueAt<Vec2>(c.anchoredPosition, time);
        if (!c.scale.empty()) o->transform().localScale = valueAt<Vec2>(c.scale, time);
        if (c.color.empty() && c.alpha.empty()) continue;
        auto* tint = o->getComponent<Tintable>();
        if (!tint) continue;
        // With alpha keys alone, the object's present red, green and blue are kept. With both
        // curves, the alpha curve overrides the alpha of the colour keys.
        Color color = c.color.empty() ? tint->color() : valueAt<Color>(c.color, time);
        if (!c.alpha.empty()) color.a = valueAt<float>(c.alpha, time);
        tint->setColor(color);
    }
}

const AnimationEvent* AnimationClip::findEvent(std::string_view name) const {
    // Cues are in time order, so the earliest event wins when names repeat. The pointer refers
    // into the cue list and is good only while the clip is unchanged.
    for (const AnimationCue& cue : cues_)
        if (auto* e = std::get_if<AnimationEvent>(&cue.what); e && e->name == name) return e;
    return nullptr;
}

}  // namespace eng
