#pragma once

#include "engine/core/component.h"
#include "engine/ui/signal.h"

namespace eng {

// A value between a minimum and a maximum, set from code or by pressing and dragging the
// pointer across the slider (left is the minimum).
class Slider : public Component {
  public:
    bool interactable = true;
    Signal<float> onValueChanged;

    float value() const { return value_; }
    float minValue() const { return min_; }
    float maxValue() const { return max_; }
    // Clamped into the range; listeners hear only real changes.
    void setValue(float v);
    void setRange(float min, float max);
    // The value under a pointer at screen x.
    void setFromPointer(float x);

    void describe(nlohmann::json& out) const override;

  private:
    float value_ = 0, min_ = 0, max_ = 1;
};

}  // namespace eng
