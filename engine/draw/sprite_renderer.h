// The component that draws a named sprite centred on its object, in draw order.
#pragma once

#include <string>

#include "engine/core/component.h"
#include "engine/anim/tintable.h"
#include "engine/core/math.h"

namespace eng {

// Draws a named sprite centred on its object, `size` world units large before the object's
// scale. Larger `order` draws later (on top); equal orders keep their creation order.
class SpriteRenderer : public Component, public Tintable {
public:
    std::string sprite;
    Vec2 size{1, 1};
    int order = 0;

    Color color() const override { return color_; }
    void setColor(Color c) override { color_ = c; }

    void onEnable() override;
    void onDisable() override;
    void describe(nlohmann::json& out) const override;

private:
    Color color_;
};

}  // namespace eng
