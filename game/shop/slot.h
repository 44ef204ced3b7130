// One place of the shop's shelf.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Button;
class Image;
}  // namespace eng

namespace game {

struct Item;

// One place of the shop's shelf: its own picture shows the item, its own button opens the
// item panel. An empty slot shows nothing and cannot be pressed.
class Slot : public eng::Component {
  public:
    const Item* item = nullptr;
    eng::Ref<eng::Image> image;
    eng::Ref<eng::Button> button;
    int index = 0;  // its place in the inventory, set by the inventory

    void awake() override;
    void start() override;
    void AddItem(const Item* newItem);
    void RemoveItem();
};

}  // namespace game
