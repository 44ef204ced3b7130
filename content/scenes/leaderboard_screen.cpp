// The leaderboard screen: the rows, the player's own row, the loading and error panels.
#include "content/scenes/screens.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/prefabs/localized.h"
#include "content/prefabs/score_row.h"
#include "content/prefabs/widgets.h"
#include "content/scenes/screen_frame.h"
#include "engine/anim/animator.h"
#include "engine/ui/bind.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "game/localization/mirror_in_arabic.h"
#include "game/online/highscore_controller.h"
#include "game/online/score_unit.h"
#include "game/screens/scene_controller.h"

namespace content {

namespace {

void show(const eng::Ref<eng::GameObject>& o, bool on) {
    if (o && o->activeSelf() != on) o->setActive(on);
}

// The player's own row: a waiting line until it has a name, the row once it has one, and
// nothing while the board could not be loaded.
struct OwnRowWhileLoading : eng::Component {
    eng::Ref<eng::TextLabel> name;
    eng::Ref<eng::GameObject> panel, row, waiting, error;
    void update() override {
        const bool known = name && !name->text().empty();
        show(panel, known || !(error && error->activeInHierarchy()));
        show(row, known);
        show(waiting, !known);
    }
};

// The fruit bobs while a ring of dots goes round it: the screen is waiting for the cloud.
void spinner(eng::Scene& scene, eng::GameObject* panel) {
    constexpr int kDots = 8;
    constexpr double kTurn = 0.96, kStep = kTurn / kDots;
    constexpr eng::Vec2 kMiddle{0, 110};
    eng::GameObject* fruit = image(scene, "icon", panel, kMiddle, {96, 96}, "item1");
    eng::GameObject* ring = widget(scene, "spinner", panel, kMiddle, {240, 240});
    eng::AnimationClip bob(kTurn, true), turn(kTurn, true);
    bob.track().scale(0, {1, 1}).scale(kTurn / 2, {1.12f, 1.12f}).scale(kTurn, {1, 1});
    for (int i = 0; i < kDots; ++i) {
        const double angle = 2 * 3.14159265358979 * i / kDots;
        std::string name = "dot";
        name += std::to_string(i);
        image(scene, name, ring, {float(72 * std::sin(angle)), float(72 * std::cos(angle))},
              {24, 24}, "switch_knob", {0.8f, 0.36f, 0.06f, 1});
        const double lit = kStep * i;
        turn.track(name)
            .alpha(0, i == 0 ? 1.f : 0.2f)
            .alpha(lit, 1)
            .alpha(std::min(lit + 3 * kStep, kTurn), 0.2f)
            .alpha(kTurn, i == 0 ? 1.f : 0.2f);
    }
    auto* bobbing = fruit->addComponent<eng::Animator>();
    bobbing->addState("bob", bob);
    auto* going = ring->addComponent<eng::Animator>();
    going->addState("turn", turn);
}

// Today, This week and All time, the chosen one lit; the first in the reading direction.
void periodSwitch(eng::Scene& scene, eng::GameObject* canvas, game::HighscoreController& board) {
    eng::GameObject* row = widget(scene, "periodSwitch", canvas, {0, 575}, {960, 90});
    row->addComponent<game::MirrorInArabic>();
    const struct {
        const char* name;
        const char* key;
        const char* text;
    } periods[] = {{"todayBtn", "leaderboard.today", "Today"},
                   {"weekBtn", "leaderboard.week", "This week"},
                   {"allTimeBtn", "leaderboard.allTime", "All time"}};
    for (int i = 0; i < 3; ++i) {
        eng::Button* b =
            content::button(scene, periods[i].name, row, {float(-310 + 310 * i), 0}, {290, 80},
                            board.periodUnlit);
        localized(label(scene, "text", &b->gameObject(), {0, 0}, {270, 70}, periods[i].text, 38,
                        eng::TextAlignment::Center, kInk),
                  periods[i].key);
        b->onClick.add([board = eng::Ref(&board), i] {
            if (board) board->ShowPeriod(i);
        });
        board.periodButtons.push_back(b);
    }
    board.periodSwitch = row;
}

}  // namespace

// The leaderboard: up to 20 rows copied from the template into the list, the player's own row
// below it, and the loading and error panels in both languages.
void buildLeaderboardScreen(eng::Scene& scene) {
    Screen s = screen(scene, game::SceneType::HIGHSCORE);
    title(s, "leaderboard.title", "Leaderboard", 720);
    auto* board = scene.create("HighscoreController")->addComponent<game::HighscoreController>();
    board->height = 53;
    board->rowPrefab = scoreRow;

    eng::GameObject* list =
        image(scene, "highscorePanel", s.canvas, {0, 20}, {1000, 1230}, "board");
    board->highscorePanel = list;
    board->viewContainer = widget(scene, "viewContainer", list, {0, -55}, {940, 1070});
    board->scoreUnit = scoreRow(*widget(scene, "template", list, {0, -55}, {940, 1070}));
    board->scoreUnit->gameObject().setActive(false);
    periodSwitch(scene, s.canvas, *board);

    eng::GameObject* mine = image(scene, "ownRow", s.canvas, {0, -660}, {1000, 150}, "board");
    localized(
        label(scene, "you", mine, {0, 42}, {900, 50}, "You", 34, eng::TextAlignment::Center, kInk),
        "leaderboard.you");
    board->playerUnit = scoreRow(*widget(scene, "ownPlace", mine, {0, -20}, {940, 62}));
    // while the board loads, the player's row says so instead of standing empty
    auto* waiting = localized(label(scene, "waiting", mine, {0, -20}, {900, 60}, "...", 40,
                                    eng::TextAlignment::Center, kInk),
                              "leaderboard.waiting");
    auto* own = board->gameObject().addComponent<OwnRowWhileLoading>();
    own->name = board->playerUnit->username;
    own->panel = mine;
    own->row = &board->playerUnit->gameObject();
    own->waiting = &waiting->gameObject();

    // child 2 the Arabic text, child 3 the English one
    eng::GameObject* loading = image(scene, "loadingPanel", s.canvas, {0, 80}, {900, 400}, "board");
    spinner(scene, loading);
    localized(
        label(scene, "arLoading", loading, {0, -60}, {820, 160}, "جارٍ تحميل لوحة المتصدرين...", 54),
        "leaderboard.loading");
    localized(
        label(scene, "enLoading", loading, {0, -60}, {820, 160}, "Loading the leaderboard...", 54),
        "leaderboard.loading");
    board->loadingPanel = loading;

    eng::GameObject* error = image(scene, "errorPanel", s.canvas, {0, 80}, {900, 400}, "board");
    image(scene, "icon", error, {0, 110}, {120, 120}, "lost_eye");
    localized(label(scene, "text", error, {0, -60}, {820, 200},
                    "Can't reach the leaderboard right now. Try again later.", 50,
                    eng::TextAlignment::Center, kInk),
              "leaderboard.error");
    board->errorPanel = error;
    own->error = error;

    // Back, and the board's web page where the cloud has one; a pair that mirrors in Arabic
    eng::GameObject* answers = widget(scene, "answers", s.canvas, {0, -800}, {1000, 130});
    answers->addComponent<game::MirrorInArabic>();
    eng::Button* back = homeButton(s, &game::SceneController::HomeScreen, answers, {-240, 0});
    // a smaller font than Back's, so that "Open in browser" fits on one line
    eng::Button* web = content::button(scene, "webPageBtn", answers, {240, 0}, {460, 130},
                                       "button", "Open in browser", 50);
    localized(web, "leaderboard.openPage");
    web->onClick.add(eng::bind(board->gameObject(), &game::HighscoreController::OpenWebPage));
    board->webPageBtn = &web->gameObject();
    select(back, s);
}

}  // namespace content
