// A label's side and word spacing per language, and a network option greyed while offline.
#include "game/localization/rtl_text_mesh_options.h"

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/core/game_manager.h"
#include "game/core/game_screen.h"

namespace game {

namespace {

const eng::Color kGreyText{0.75f, 0.75f, 0.75f, 1};
const eng::Color kGreyImage{0.5f, 0.5f, 0.5f, 1};

}  // namespace

// The label must be found first, because `TextModify` does nothing without one.
void RTLTextMeshOptions::start() {
    textObject = gameObject().getComponent<eng::TextLabel>();
    TextModify();
    const GameManager* gm = GameManager::instance.get();
    const GameScreen* screen = GameScreen::current.get();
    // Greying needs all of these at once: a network option, a manager that disallows connecting,
    // and the settings screen as the current one.
    if (relatedToNetwork && gm && !gm->allowToConnect && screen &&
        screen->sceneType == SceneType::SETTING) {
        if (toggleButton) toggleButton->interactable = false;
        DisableContent();
    }
}

void RTLTextMeshOptions::TextModify() {
    eng::TextLabel* label = textObject.get();
    if (!label) return;
    const bool ar = currentLanguageRightToLeft();
    // The custom flag decides, not the values: with it set and `arWordSpacing` left at 0, Arabic
    // gets 0 rather than the default.
    const float spacing =
        customWordSpacing ? (ar ? arWordSpacing : enWordSpacing) : defaultWordSpacing(ar);
    label->setWordSpacing(spacing);
    if (centerlizedText)
        label->setAlignment(eng::TextAlignment::Center);
    else
        label->setAlignment(ar ? eng::TextAlignment::Right : eng::TextAlignment::Left);
}

// Empty references in the lists are skipped. Nothing in this class restores the colours or the
// buttons afterwards, and `TextModify` touches only spacing and alignment.
void RTLTextMeshOptions::DisableContent() {
    for (const auto& t : texts)
        if (t) t->setColor(kGreyText);
    for (const auto& i : images)
        if (i) i->setColor(kGreyImage);
    for (const auto& b : buttons)
        if (b) b->interactable = false;
}

}  // namespace game
