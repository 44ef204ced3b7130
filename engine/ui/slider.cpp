// Sliders: values clamped into the range, the fill that follows the value, values from the pointer.
#include "engine/ui/slider.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/core/object.h"
#include "engine/ui/rect.h"

namespace eng {

// Changes of value go through setValue, which clamps, then moves the fill before telling
// listeners; an unchanged value stops early.
void Slider::setValue(float v) {
    v = std::clamp(v, min_, max_);
    if (v == value_) return;
    value_ = v;
    showFill();
    onValueChanged.invoke(v);
}

void Slider::showFill() {
    GameObject* fill = fillRect.get();
    if (!fill) return;
    RectLayout& l = fill->layout();
    l.anchorMin = {0, 0};
    // An empty range gives 0 instead of dividing by zero.
    l.anchorMax = {max_ > min_ ? (value_ - min_) / (max_ - min_) : 0, 1};
}

void Slider::setRange(float min, float max) {
    min_ = std::min(min, max);
    max_ = std::max(min, max);
    setValue(value_);
}

void Slider::setFromPointer(float x) {
    const auto r = screenRect(gameObject());
    if (!r || r->size().x <= 0) return;
    // With a range of 0 to 10 and a rectangle from x 100 to 300, x = 150 gives 2.5; setValue
    // clamps positions beyond the edges.
    setValue(min_ + (max_ - min_) * (x - r->min.x) / r->size().x);
}

void Slider::describe(nlohmann::json& out) const {
    out["value"] = value_;
}

}  // namespace eng
