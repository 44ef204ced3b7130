// Hit testing widgets and raycast-target images in draw order, the topmost winning.
#include "engine/ui/raycast.h"

#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/rect.h"
#include "engine/ui/slider.h"

namespace eng {

namespace {

// Walks the object trees depth first to find the topmost hit target under a point, then climbs
// from it to the nearest widget. One Hit is carried through the persistent scene and then the
// loaded ones, so at equal canvas order a later scene wins.
template <class T>
bool hasEnabled(const GameObject& o) {
    const T* c = o.getComponent<T>();
    return c && c->enabled();
}

bool isWidget(const GameObject& o) {
    return hasEnabled<Button>(o) || hasEnabled<Slider>(o) || hasEnabled<InputField>(o);
}

bool isTarget(const GameObject& o) {
    const Image* image = o.getComponent<Image>();
    return isWidget(o) || (image && image->enabled() && image->raycastTarget);
}

struct Hit {
    GameObject* object = nullptr;
    int order = 0;
};

// Visits in draw order, so a later hit of the same canvas order lies on top.
void collect(GameObject& o, const Canvas* canvas, Vec2 point, Hit& top) {
    if (o.destroyed() || !o.activeInHierarchy()) return;
    // A nested canvas replaces the outer one, and its sort order, for the whole subtree.
    if (const Canvas* own = o.getComponent<Canvas>()) canvas = own;
    // With >=, equal orders go to the later visit; after a hit at order 5, an object at order 0 is
    // skipped.
    if (canvas && isTarget(o) && (!top.object || canvas->sortOrder >= top.order)) {
        if (auto r = screenRect(o); r && r->contains(point)) top = {&o, canvas->sortOrder};
    }
    for (const auto& child : o.children()) collect(*child, canvas, point, top);
}

}  // namespace

GameObject* widgetAt(Engine& engine, Vec2 point) {
    Hit top;
    for (const auto& root : engine.persistentScene().roots()) collect(*root, nullptr, point, top);
    for (const Scene* scene : engine.loadedScenes())
        for (const auto& root : scene->roots()) collect(*root, nullptr, point, top);
    // Climbing lets a hit on an image inside a button reach that button.
    for (GameObject* o = top.object; o; o = o->parent())
        if (isWidget(*o)) return o;
    return nullptr;
}

}  // namespace eng
