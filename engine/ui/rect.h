// UI rectangles: layouts inside their parent, an object's canvas, its place on the screen.
#pragma once

#include <optional>

#include "engine/core/math.h"
#include "engine/core/object.h"

namespace eng {

class Canvas;

// An axis-aligned rectangle; `min` is the corner with the smaller coordinates.
struct Rect {
    Vec2 min, max;

    Vec2 size() const { return max - min; }
    Vec2 center() const { return (min + max) * 0.5f; }
    bool contains(Vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
};

// A layout inside its parent's rectangle, both measured from the bottom-left with y up, as
// layouts are authored: the anchors mark points of the parent (0 bottom/left, 1 top/right);
// the pivot sits `anchoredPosition` away from the anchors' point. Where the two anchors of an
// axis differ, the layout stretches between them and `size` adds to that span (0 fills it).
Rect layoutRect(const Rect& parent, const RectLayout& layout);

// The nearest canvas at or above the object, or null.
Canvas* canvasOf(const GameObject& object);

// Where an object under a canvas lies on the screen, in reference pixels with y down from the
// top-left (as the pointer and the frame use), with its own and its parents' scale applied
// about their pivots; null outside a canvas. Objects without a layout fill their parent.
std::optional<Rect> screenRect(const GameObject& object);

}  // namespace eng
