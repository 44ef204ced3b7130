// The bot's choices: the lane it wants, items now and then, the tutorial read, retry after.
#include "app/autoplay.h"

#include <cmath>

#include "engine/core/engine.h"
#include "engine/input/input.h"
#include "engine/ui/button.h"
#include "engine/ui/widget_commands.h"
#include "game/core/game_manager.h"
#include "game/gameplay/collecable_controller.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/start_text.h"
#include "game/screens/tutorial_controller.h"

namespace app {

namespace {

constexpr int kDecisionFrames = 4;     // about seven looks a second
constexpr float kHorizon = 9.f;        // world units above the player worth thinking about
constexpr int kItemFrames = 30 * 12;   // considers an item every twelve seconds
constexpr int kRetryFrames = 30 * 2;   // reads the result for two seconds

// How much the bot wants what falls in a lane at a height `dy` above the player. A careless
// look takes obstacles for harmless, which is how a decent player loses in the end.
float appeal(game::CollectableType type, float dy, bool cruncher, bool careless) {
    using T = game::CollectableType;
    const float near = 1.f / (0.5f + dy);
    if (game::CollecableController::isFruit(type)) return 3 * near;
    if (type == T::luckyAmulet) return 5 * near;
    if (type == T::evilAmulet) return dy < 4 ? -20 : -2 * near;
    if (cruncher) return 4 * near;
    if (careless) return 0;
    return dy < 4 ? -30 : -3 * near;  // obstacles
}

}  // namespace

AutoPlayer::AutoPlayer(eng::Engine& engine, eng::Input& input, bool items)
    : engine_(engine), input_(input), random_(engine.random().bits()), items_(items) {}

void AutoPlayer::beforeFrame() {
    const game::LevelController* level = game::LevelController::instance.get();
    const game::GameManager* gm = game::GameManager::instance.get();
    if (!level || !gm || level->sceneType != game::SceneType::GAMESCENE) return;
    if (gm->failed || gm->finish) {
        hold(0);
        afterGame();
        return;
    }
    retryAt_ = -1;
    if (game::TutorialController* tutorial = game::TutorialController::instance.get()) {
        readTutorial(*tutorial);
        return;
    }
    if (!level->gameRunning()) {
        startPrompt();
        return;
    }
    steer();
    if (items_) useItems();
}

// Pages through the tutorial as a reader would, about a page a second, then plays.
void AutoPlayer::readTutorial(game::TutorialController& tutorial) {
    const int64_t frame = engine_.time().frameCount();
    if (frame < nextDecision_) return;
    nextDecision_ = frame + 30;
    for (eng::GameObject* b : {tutorial.rightButton.get(), tutorial.playButton.get()})
        if (b && b->activeInHierarchy()) {
            eng::clickButton(*b);
            return;
        }
}

void AutoPlayer::startPrompt() {
    const game::LevelController* level = game::LevelController::instance.get();
    for (bool arabic : {false, true})
        if (game::StartText* p = level->prompt(arabic); p && p->gameObject().activeInHierarchy())
            eng::clickButton(p->gameObject());
}

void AutoPlayer::steer() {
    const int64_t frame = engine_.time().frameCount();
    if (frame < nextDecision_) return;
    // now and then it looks a little later, or not carefully, as people do
    nextDecision_ = frame + kDecisionFrames + (random_.range(0, 9) == 0 ? 6 : 0);
    const bool careless = random_.range(0, 4) == 0;
    const game::PlayerController* player = game::PlayerController::instance.get();
    const game::LevelController* level = game::LevelController::instance.get();
    const game::DropsController* drops = level->drops.get();
    if (!player || !drops) return;
    const eng::GameObject* lanes[3] = {player->left.get(), player->center.get(), player->right.get()};
    const int laneCode[3] = {1, 0, -1};
    float score[3] = {0, 0.2f, 0};  // the middle keeps the most options open
    const float playerY = player->gameObject().worldPosition().y;
    auto consider = [&](const eng::GameObject* o) {
        if (!o || !o->activeInHierarchy()) return;
        const auto* c = o->getComponent<game::CollecableController>();
        if (!c) return;
        const eng::Vec2 p = o->worldPosition();
        const float dy = p.y - playerY;
        if (dy < -0.5f || dy > kHorizon) return;
        int best = 0;
        for (int i = 1; i < 3; ++i)
            if (lanes[i] && lanes[best] &&
                std::fabs(lanes[i]->worldPosition().x - p.x) < std::fabs(lanes[best]->worldPosition().x - p.x))
                best = i;
        score[best] += appeal(c->type, std::max(dy, 0.f), player->isCruncher, careless);
    };
    for (const auto& o : drops->collecatble) consider(o.get());
    for (const auto& o : drops->obstacle) consider(o.get());
    consider(drops->luckyAmulet.get());
    consider(drops->evilAmulet.get());
    int choice = 1;
    for (int i = 0; i < 3; ++i)
        if (score[i] > score[choice]) choice = i;
    hold(laneCode[choice]);
}

void AutoPlayer::useItems() {
    const int64_t frame = engine_.time().frameCount();
    if (frame < nextItem_) return;
    nextItem_ = frame + kItemFrames;
    for (const char* name : {"yumblerFruitBtn", "cruncherFruitBtn", "luckyAmuletBtn"}) {
        eng::GameObject* button = engine_.find(name);
        // roughly one chance in three for each, so items come now and then
        if (button && random_.range(0, 2) == 0) eng::clickButton(*button);
    }
}

void AutoPlayer::afterGame() {
    const game::LevelController* level = game::LevelController::instance.get();
    if (!level->retryBtn || !level->retryBtn->activeInHierarchy()) return;
    const int64_t frame = engine_.time().frameCount();
    if (retryAt_ < 0) retryAt_ = frame + kRetryFrames;
    if (frame >= retryAt_) {
        eng::clickButton(*level->retryBtn);
        retryAt_ = -1;
    }
}

void AutoPlayer::hold(int lane) {
    if (lane == held_) return;
    if (held_ == 1) input_.keyUp(eng::Key::Left);
    if (held_ == -1) input_.keyUp(eng::Key::Right);
    if (lane == 1) input_.keyDown(eng::Key::Left);
    if (lane == -1) input_.keyDown(eng::Key::Right);
    held_ = lane;
}

}  // namespace app
