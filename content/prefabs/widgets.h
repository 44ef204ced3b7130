// Builders for authored widgets on the 1080x1920 reference.
#pragma once

#include <string>

#include "engine/core/object.h"
#include "engine/core/scene.h"
#include "engine/ui/text_label.h"

namespace eng {
class Button;
}

namespace content {

// Small builders for authored widgets: positions and sizes are on the 1080x1920 reference,
// measured from the parent's centre with y up.
eng::GameObject* widget(eng::Scene& scene, const std::string& name, eng::GameObject* parent,
                        eng::Vec2 at, eng::Vec2 size);
eng::TextLabel* label(eng::Scene& scene, const std::string& name, eng::GameObject* parent,
                      eng::Vec2 at, eng::Vec2 size, const std::string& text, float fontSize,
                      eng::TextAlignment align = eng::TextAlignment::Center,
                      eng::Color colour = {0.25f, 0.13f, 0.02f, 1});
// An image widget; an empty sprite is a flat panel of the colour.
eng::GameObject* image(eng::Scene& scene, const std::string& name, eng::GameObject* parent,
                       eng::Vec2 at, eng::Vec2 size, const std::string& sprite,
                       eng::Color colour = {1, 1, 1, 1});
// A button drawn with `art`, with an optional white caption. Tagged "Button", so the sign-in
// agreement can make it unusable while it is up.
eng::Button* button(eng::Scene& scene, const std::string& name, eng::GameObject* parent,
                    eng::Vec2 at, eng::Vec2 size, const std::string& art = "button",
                    const std::string& text = "", float fontSize = 60);
// A stretched full-screen child.
eng::GameObject* fullScreen(eng::Scene& scene, const std::string& name, eng::GameObject* parent);

}  // namespace content
