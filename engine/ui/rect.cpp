// Resolving anchors, pivots and scales up the hierarchy into rectangles on the screen.
#include "engine/ui/rect.h"

#include <algorithm>

#include "engine/ui/canvas.h"

namespace eng {

namespace {

Vec2 lerp(Vec2 a, Vec2 b, Vec2 t) {
    return a + (b - a) * t;
}

// A scale about a point and then a shift, which is all a chain of UI scales can add up to.
struct Mapping {
    Vec2 scale{1, 1}, offset;
    Vec2 apply(Vec2 p) const { return p * scale + offset; }
    Mapping then(Vec2 s, Vec2 about) const {
        // p -> (p - about) * s + about, then this mapping
        return {scale * s, apply(about - about * s)};
    }
};

// The object's rectangle in canvas space (y up) and the mapping its ancestors' scales give it.
bool place(const GameObject& object, Rect& rect, Mapping& mapping) {
    if (object.getComponent<Canvas>()) {
        rect = {{0, 0}, Canvas::kReferenceSize};
        mapping = {};
        return true;
    }
    const GameObject* parent = object.parent();
    if (!parent || !place(*parent, rect, mapping)) return false;
    if (!object.hasLayout()) return true;
    const RectLayout& l = object.layout();
    rect = layoutRect(rect, l);
    mapping = mapping.then(object.transform().localScale, lerp(rect.min, rect.max, l.pivot));
    return true;
}

}  // namespace

Rect layoutRect(const Rect& parent, const RectLayout& layout) {
    const Vec2 lo = lerp(parent.min, parent.max, layout.anchorMin);
    const Vec2 hi = lerp(parent.min, parent.max, layout.anchorMax);
    const Vec2 size = (hi - lo) + layout.size;
    const Vec2 pivot = lerp(lo, hi, layout.pivot) + layout.anchoredPosition;
    const Vec2 min = pivot - size * layout.pivot;
    return {min, min + size};
}

Canvas* canvasOf(const GameObject& object) {
    for (const GameObject* o = &object; o; o = o->parent())
        if (Canvas* c = o->getComponent<Canvas>()) return c;
    return nullptr;
}

std::optional<Rect> screenRect(const GameObject& object) {
    Rect r;
    Mapping m;
    if (!place(object, r, m)) return std::nullopt;
    const Vec2 a = m.apply(r.min), b = m.apply(r.max);
    // flip y: canvas space has y up from the bottom, the screen y down from the top
    const float h = Canvas::kReferenceSize.y;
    return Rect{{std::min(a.x, b.x), h - std::max(a.y, b.y)},
                {std::max(a.x, b.x), h - std::min(a.y, b.y)}};
}

}  // namespace eng
