// Builders for authored widgets on the 1080x1920 reference: boxes, pictures, labels, buttons.
#include "content/prefabs/widgets.h"

#include "engine/ui/button.h"
#include "engine/ui/image.h"

namespace content {

// Creates the basic interface objects by layering: a plain box is an object with a layout, labels
// and images add a component to such a box, and a button adds its behaviour and an optional
// caption to an image. The full-screen builder stands apart, since it stretches with its parent
// instead of taking a position and size.
eng::GameObject* widget(eng::Scene& scene, const std::string& name, eng::GameObject* parent,
                        eng::Vec2 at, eng::Vec2 size) {
    eng::GameObject* o = scene.create(name, parent);
    // Replaces the whole layout, so fields not named here return to their defaults; a caller that
    // wants other anchors or another pivot must set them afterwards.
    o->layout() = {.anchoredPosition = at, .size = size};
    return o;
}

eng::TextLabel* label(eng::Scene& scene, const std::string& name, eng::GameObject* parent,
                      eng::Vec2 at, eng::Vec2 size, const std::string& text, float fontSize,
                      eng::TextAlignment align, eng::Color colour) {
    auto* l = widget(scene, name, parent, at, size)->addComponent<eng::TextLabel>();
    l->setText(text);
    l->setFontSize(fontSize);
    l->setAlignment(align);
    l->setColor(colour);
    return l;
}

eng::GameObject* image(eng::Scene& scene, const std::string& name, eng::GameObject* parent,
                       eng::Vec2 at, eng::Vec2 size, const std::string& sprite, eng::Color colour) {
    eng::GameObject* o = widget(scene, name, parent, at, size);
    auto* i = o->addComponent<eng::Image>();
    i->sprite = sprite;
    i->setColor(colour);
    return o;
}

eng::Button* button(eng::Scene& scene, const std::string& name, eng::GameObject* parent,
                    eng::Vec2 at, eng::Vec2 size, const std::string& art, const std::string& text,
                    float fontSize) {
    eng::GameObject* o = image(scene, name, parent, at, size, art);
    o->setTag("Button");
    auto* b = o->addComponent<eng::Button>();
    // The caption is inset by 20 units at each side and 15 above and below: a 410 by 130 button
    // gets a 370 by 100 label. With an empty text there is no "caption" child at all.
    if (!text.empty())
        label(scene, "caption", o, {0, 0}, {size.x - 40, size.y - 30}, text, fontSize,
              eng::TextAlignment::Center, {1, 1, 1, 1});
    return b;
}

eng::GameObject* fullScreen(eng::Scene& scene, const std::string& name, eng::GameObject* parent) {
    eng::GameObject* o = scene.create(name, parent);
    // The anchors span the parent from corner to corner, so a zero size means no difference from
    // the parent's own size.
    o->layout() = {.anchorMin = {0, 0}, .anchorMax = {1, 1}, .size = {0, 0}};
    return o;
}

}  // namespace content
