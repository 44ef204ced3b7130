// The language buttons: the language saved, its table loaded, the elements moved to its side.
#include "game/localization/language_button.h"

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/core/game_manager.h"
#include "game/localization/localization_manager.h"

namespace game {

namespace {

// Restyles one button. The caption changes only if the label is on the first child, and an empty
// `art` leaves the image's sprite alone.
void look(const eng::Ref<eng::Button>& button, eng::Color caption, const std::string& art) {
    if (!button) return;
    if (eng::GameObject* first = button->gameObject().child(0))
        if (auto* label = first->getComponent<eng::TextLabel>()) label->setColor(caption);
    if (auto* image = button->gameObject().getComponent<eng::Image>(); image && !art.empty())
        image->sprite = art;
}

}  // namespace

void LanguageButton::start() {
    // The authored places are recorded before select() moves anything. An element without a layout
    // still adds a 0, so that the indices of `englishX_` and `mirrored` stay matched.
    for (const auto& m : mirrored)
        englishX_.push_back(m && m->hasLayout() ? m->layout().anchoredPosition.x : 0);
    // Opening the screen takes the same path as a tap, so it also saves the data and loads the
    // table.
    select(currentLanguageRightToLeft());
}

void LanguageButton::SelectAr() {
    select(true);
}
void LanguageButton::SelectEn() {
    select(false);
}

void LanguageButton::select(bool arabic) {
    GameManager* gm = GameManager::instance.get();
    if (gm) {
        // The new language goes into the central state first, so that whatever reads it further
        // down finds the new choice.
        gm->language = arabic ? kArabic : kEnglish;
        gm->SaveData();
    }
    const eng::Ref<eng::Button>& chosen = arabic ? arButton : enButton;
    if (eng::EventSystem* events = eng::EventSystem::current(engine()); events && chosen)
        events->setSelected(chosen.get());
    look(chosen, textEnableColor, buttonEnableSprite);
    look(arabic ? enButton : arButton, textDisableColor, buttonDisableSprite);
    if (const eng::GameObject* side = (arabic ? arText : enText).get())
        for (const auto& t : transforms)
            if (eng::GameObject* o = t.get(); o && o->hasLayout())
                o->layout().anchoredPosition.x = side->layout().anchoredPosition.x;
    // Places are worked out from the authored x, not the present one, so choosing the same
    // language twice does not flip them back: an authored 120 is -120 in Arabic every time. The
    // second bound leaves out elements added after start().
    for (size_t i = 0; i < mirrored.size() && i < englishX_.size(); ++i)
        if (eng::GameObject* o = mirrored[i].get(); o && o->hasLayout())
            o->layout().anchoredPosition.x = arabic ? -englishX_[i] : englishX_[i];
    // every label on the screen (and the managers') follows the language
    if (LocalizationManager* m = LocalizationManager::instance.get())
        m->LoadLocalizedText(arabic ? "ar.json" : "en.json");
    else
        refreshTexts(engine());
}

}  // namespace game
