// Images: a tinted sprite filling its layout rectangle, optionally catching the pointer.
#pragma once

#include "engine/anim/tintable.h"

#include <string>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace eng {

// A sprite filling its layout rectangle, tinted by its colour. Disabling the component hides
// it. A raycast target catches the pointer, so a panel in front shields the buttons behind it.
class Image : public Component, public Tintable {
  public:
    std::string sprite;
    bool raycastTarget = true;

    Color color() const override { return color_; }
    void setColor(Color c) override { color_ = c; }

    void describe(nlohmann::json& out) const override;

  private:
    Color color_;
};

}  // namespace eng
