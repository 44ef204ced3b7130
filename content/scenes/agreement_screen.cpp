// The sign-in agreement, added over the settings.
#include "content/scenes/screens.h"

#include "content/prefabs/localized.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_module.h"
#include "game/screens/independent_button.h"

namespace content {

// Lays a question with two answers over whatever screen is already showing. A veil dims the
// picture below, a card carries the translated question, and both answers lead to the same
// handler, which tells them apart by a flag on the button's component. The screen also brings its
// own event system and input module.
void buildAgreementScreen(eng::Scene& scene) {
    eng::GameObject* canvas = scene.create("AgreementCanvas");
    // Above the slider canvases at 50 and below the replay bar at 90.
    canvas->addComponent<eng::Canvas>()->sortOrder = 70;
    fullScreen(scene, "veil", canvas)
        ->addComponent<eng::Image>()
        ->setColor({0.05f, 0.02f, 0.1f, 0.6f});
    image(scene, "card", canvas, {0, 0}, {900, 1000}, "panel_tall");
    localized(
        label(scene, "question", canvas, {0, 200}, {780, 400},
              "Play online? Your best score goes on the leaderboard and your items are kept safe.",
              52),
        "agreement.question");
    Screen s{scene, nullptr, canvas};
    eng::Button* yes = button(s, "acceptBtn", canvas, {0, -160}, "Yes, play online", {760, 150});
    localized(yes, "agreement.accept");
    yes->gameObject().setTag("Untagged");  // stays usable while the screens underneath are not
    onClick(yes, &Buttons::AgreementButton);
    // Set on this button alone; the decline button keeps the component's default for the flag.
    yes->gameObject().getComponent<Buttons>()->agree = true;
    eng::Button* no = button(s, "declineBtn", canvas, {0, -360}, "Not now", {760, 150});
    localized(no, "agreement.decline");
    // Like the accept button, it must not carry the "Button" tag, or the player could be left
    // unable to decline.
    no->gameObject().setTag("Untagged");
    onClick(no, &Buttons::AgreementButton);
    eng::GameObject* events = scene.create("EventSystem");
    // Selection starts on the accept button, so the buttons have to be made before this.
    events->addComponent<eng::EventSystem>()->setSelected(yes);
    events->addComponent<eng::InputModule>();
}

}  // namespace content
