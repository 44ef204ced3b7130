// Sliders: a value in a range, set from code or by dragging the pointer across.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/ui/signal.h"

namespace eng {

// A value between a minimum and a maximum, set from code or by pressing and dragging the
// pointer across the slider (left is the minimum).
class Slider : public Component {
  public:
    bool interactable = true;
    // Stretched from the left edge to the value: its right anchor follows the value.
    Ref<GameObject> fillRect;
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

    void awake() override { showFill(); }

  private:
    void showFill();
    float value_ = 0, min_ = 0, max_ = 1;
};

}  // namespace eng
