// The settings screen's language part: caption, buttons, messages and the Apple sign-in button.
#include "content/prefabs/language_buttons.h"

#include <functional>

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/localization/language_button.h"
#include "game/localization/rtl_text_mesh_options.h"
#include "game/screens/implement_func_on_animation.h"
#include "game/screens/screen_table.h"

namespace content {

namespace {

// Lays out the language choice on the settings canvas and gives the LanguageButton component the
// objects, colours and sprites it works with; clicks on the two buttons go to its SelectEn and
// SelectAr. Labels pass through localized(), which attaches their text key and alignment options.
// Network marking comes at the end, because it searches the scene by name and reuses the options
// component localized() has put on a label.
const eng::Color kWhite{1, 1, 1, 1};
const eng::Color kInk{0.25f, 0.13f, 0.02f, 1};  // dark enough for the pale sky

// Visits `o` itself first and then everything below it, depth first. The cast also accepts classes
// derived from T.
template <class T>
void each(eng::GameObject& o, const std::function<void(T&)>& visit) {
    for (const auto& c : o.components())
        if (auto* t = dynamic_cast<T*>(c.get())) visit(*t);
    for (const auto& child : o.children()) each<T>(*child, visit);
}

// Depth-first search that starts with `o` itself; the first match wins, and null means the name is
// nowhere in this tree.
eng::GameObject* findIn(eng::GameObject& o, std::string_view name) {
    if (o.name() == name) return &o;
    for (const auto& child : o.children())
        if (eng::GameObject* found = findIn(*child, name)) return found;
    return nullptr;
}

// An option without any label is left unmarked, since the first label is where the options
// component lives.
void markNetworkOption(eng::GameObject& option) {
    eng::TextLabel* first = option.getComponentInChildren<eng::TextLabel>();
    if (!first) return;
    auto* options = first->gameObject().getComponent<game::RTLTextMeshOptions>();
    // A localized label already has the component and keeps its alignment settings; only a newly
    // added one takes them from the label here.
    if (!options) {
        options = first->gameObject().addComponent<game::RTLTextMeshOptions>();
        options->centerlizedText = first->alignment() == eng::TextAlignment::Center;
        options->customWordSpacing = true;
    }
    options->relatedToNetwork = true;
    options->toggleButton = option.getComponentInChildren<eng::Button>();
    // These calls append, so marking the same option twice would list its parts twice.
    each<eng::TextLabel>(option, [&](eng::TextLabel& t) { options->texts.push_back(&t); });
    each<eng::Image>(option, [&](eng::Image& i) { options->images.push_back(&i); });
    each<eng::Button>(option, [&](eng::Button& b) { options->buttons.push_back(&b); });
}

// A settings message that follows the language's side.
game::RTLTextMeshOptions* message(eng::Scene& scene, const char* name, eng::GameObject* canvas,
                                  float y, const char* key, const char* text) {
    eng::TextLabel* l = localized(
        label(scene, name, canvas, {0, y}, {960, 90}, text, 34, eng::TextAlignment::Left, kInk),
        key);
    // localized() adds this component unless told not to follow the language, so the lookup finds
    // one.
    auto* options = l->gameObject().getComponent<game::RTLTextMeshOptions>();
    options->centerlizedText = false;
    return options;
}

}  // namespace

game::LanguageButton* languageButtons(eng::Scene& scene, eng::GameObject* canvas) {
    auto* languages = scene.create("LanguageButton")->addComponent<game::LanguageButton>();
    // the caption stands on the reading side: left in English, right in Arabic
    languages->enText = widget(scene, "enText", canvas, {-250, -110}, {0, 0});
    // Both markers are empty and have no size; they only hold the two places for the caption,
    // which starts at the English one, x = -250.
    languages->arText = widget(scene, "arText", canvas, {250, -110}, {0, 0});
    eng::TextLabel* caption =
        localized(label(scene, "languageCaption", canvas, {-250, -110}, {420, 100}, "Language", 60,
                        eng::TextAlignment::Center, kInk),
                  "settings.language");
    languages->transforms.push_back(&caption->gameObject());

    // each language's button carries its own name, in its own script
    eng::Button* en =
        button(scene, "enButton", canvas, {-250, -220}, {420, 120}, "button", "English", 56);
    eng::Button* ar =
        button(scene, "arButton", canvas, {250, -220}, {420, 120}, "button", "العربية", 56);
    en->onClick.add(eng::bind(languages->gameObject(), &game::LanguageButton::SelectEn));
    ar->onClick.add(eng::bind(languages->gameObject(), &game::LanguageButton::SelectAr));
    languages->enButton = en;
    languages->arButton = ar;
    languages->textEnableColor = kWhite;
    languages->textDisableColor = kInk;  // on the light art of the language not chosen
    languages->buttonEnableSprite = "button";
    languages->buttonDisableSprite = "button_light";

    languages->playerInfoMessage =
        message(scene, "playerInfoMessage", canvas, -320, "settings.playerInfo",
                "Your coins and items are kept on this computer.");
    languages->NetworkMessage = message(scene, "NetworkMessage", canvas, -400, "settings.network",
                                        "Online features work once network features are on.");

    // the Apple sign-in screen is an online feature like the others
    eng::Button* apple = button(scene, "appleSignInBtn", canvas, {0, -520}, {820, 110}, "button",
                                "Sign in with Apple", 44);
    localized(apple, "apple.signIn");
    apple->gameObject().addComponent<game::ImplementFuncOnAnimation>();
    // The component is held through a Ref and tested at click time, so a click does nothing once
    // it is gone. It must be added before this line, because the capture looks it up now.
    apple->onClick.add(
        [hooks = eng::Ref(apple->gameObject().getComponent<game::ImplementFuncOnAnimation>())] {
            if (hooks) hooks->LoadCertainScene(game::screens::kAppleSignIn.index);
        });
    // Runs after the Apple button is built and localized. The other two names belong to objects
    // the caller must have created by now; a name not found is skipped.
    markNetworkOptions(scene, {"appleSignInBtn", "networkButton", "postButton"});
    return languages;
}

// For each name the roots are searched in order and only the first match is marked. The break
// leaves the roots loop alone, so the next name starts again from the first root.
void markNetworkOptions(eng::Scene& scene, std::initializer_list<const char*> names) {
    for (const char* name : names)
        for (const auto& root : scene.roots())
            if (eng::GameObject* option = findIn(*root, name)) {
                markNetworkOption(*option);
                break;
            }
}

}  // namespace content
