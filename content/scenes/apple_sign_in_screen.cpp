// The Apple sign-in screen: the status line, the login panel and the account panel.
#include "content/scenes/screens.h"

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "game/online/main_menu.h"
#include "game/screens/scene_controller.h"

namespace content {

// The Apple sign-in screen: a status line, the login panel (the sign-in button, or a message
// with a spinning fruit while it works) and the account panel once signed in.
void buildAppleSignInScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::NONE);
    title(s, "apple.title", "Apple account", 720);
    // Created first because the rest of the function fills its fields and binds the sign-in button
    // to its object.
    auto* menu = scene.create("MainMenu")->addComponent<game::MainMenu>();
    label(scene, "DisplayText", s.canvas, {0, 520}, {960, 100}, "", 44, eng::TextAlignment::Center,
          kInk);

    eng::GameObject* login = widget(scene, "LoginMenu", s.canvas, {0, 100}, {960, 600});
    eng::Button* signIn = button(s, "signInBtn", login, {0, 120}, "Sign in with Apple", {720, 150});
    localized(signIn, "apple.signIn");
    signIn->onClick.add(
        eng::bind(menu->gameObject(), &game::MainMenu::SignInWithAppleButtonPressed));
    eng::GameObject* loading = widget(scene, "loadingMessage", login, {0, -80}, {960, 120});
    // The braces fill LoginMenu by position, so their order has to follow the order of its fields.
    // The icon is a child of the login panel rather than of loadingMessage, so hiding the message
    // alone leaves the icon showing.
    menu->LoginMenu = {
        login, signIn, loading,
        label(scene, "text", loading, {0, 0}, {960, 120}, "", 56, eng::TextAlignment::Center, kInk),
        image(scene, "loadingIcon", login, {0, -240}, {120, 120}, "fruit_yellow")};

    // This panel takes the same spot as the login panel, {0, 100}, so the two would overlap if
    // both were active. That is why it is switched off at the end of its setup.
    eng::GameObject* account = image(scene, "GameMenu", s.canvas, {0, 100}, {900, 500}, "panel");
    localized(label(scene, "signedIn", account, {0, 120}, {820, 110}, "Signed in with Apple", 60,
                    eng::TextAlignment::Center, kInk),
              "apple.signedIn");
    localized(label(scene, "userIdCaption", account, {0, 10}, {820, 80}, "Apple user id", 44,
                    eng::TextAlignment::Center, kInk),
              "apple.userId");
    menu->GameMenu.parent = account;
    // This label gets no localization key, because a user id is data and reads the same in each
    // language.
    menu->GameMenu.appleUserIdText = label(scene, "appleUserId", account, {0, -90}, {820, 90}, "",
                                           44, eng::TextAlignment::Center, kInk);
    account->setActive(false);

    eng::Button* back = button(s, "backBtn", s.canvas, {0, -700}, "Back", {400, 130});
    localized(back, "common.back");
    back->onClick.add(eng::bind(*s.controller, &game::SceneController::SettingScreen));
    // Cancel runs the same method as the back button, so keys and pad leave the screen as a tap
    // does.
    s.events->onCancel.add(eng::bind(*s.controller, &game::SceneController::SettingScreen));
    select(back, s);
}

}  // namespace content
