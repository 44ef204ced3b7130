// Canvases: the root of a screen's UI, laid out on the 1080 x 1920 reference, in sort order.
#pragma once

#include "engine/core/component.h"
#include "engine/core/math.h"

#include <vector>

namespace eng {

// Marks the root of a screen's UI. Everything below it is laid out on the 1080 x 1920
// reference, whatever the window's size: the window letterboxes the reference picture.
class Canvas : public Component {
  public:
    static constexpr Vec2 kReferenceSize{1080, 1920};

    int sortOrder = 0;  // a larger order draws later, on top, and is hit first

    // The canvases of active objects, anywhere in the hierarchy, in the order they appeared.
    static const std::vector<Canvas*>& live() { return live_; }
    void onEnable() override { live_.push_back(this); }
    void onDisable() override { std::erase(live_, this); }

  private:
    static inline std::vector<Canvas*> live_;
};

}  // namespace eng
