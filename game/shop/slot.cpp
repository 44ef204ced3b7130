// One place of the shop's shelf: its picture and its button.
#include "game/shop/slot.h"

#include "engine/core/object.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "game/shop/item.h"

namespace game {

void Slot::awake() {
    image = gameObject().getComponent<eng::Image>();
    button = gameObject().getComponent<eng::Button>();
}

// The authored item shows from the start.
void Slot::start() {
    if (item)
        AddItem(item);
    else
        RemoveItem();
}

void Slot::AddItem(const Item* newItem) {
    item = newItem;
    if (eng::Image* i = image.get()) {
        if (item) i->sprite = item->icon;
        i->setEnabled(true);
    }
    if (button) button->interactable = true;
}

void Slot::RemoveItem() {
    item = nullptr;
    if (image) image->setEnabled(false);
    if (button) button->interactable = false;
}

}  // namespace game
