// What a recording reads from the game and what a playback does to it.
#include "app/replay_game.h"

#include <bit>

#include "engine/core/engine.h"
#include "engine/ui/button.h"
#include "game/core/game_manager.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/item_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/start_text.h"
#include "game/online/db_manager.h"
#include "game/online/fb_manager.h"
#include "game/screens/scene_controller.h"

namespace app {

using game::GameManager;
using game::replay::Action;
using game::replay::EndReason;
using game::replay::StartConditions;

namespace {

// Answers the address of one band flag inside gm, so the same index serves for reading and
// writing. Index 0 is level1 and index 5 is level6; i is not checked, so callers stay within 0 to
// 5.
bool* bandFlags(GameManager& gm, int i) {
    bool* flags[] = {&gm.level1, &gm.level2, &gm.level3, &gm.level4, &gm.level5, &gm.level6};
    return flags[i];
}

// FNV-1a over the values that play decides, floats by their bits.
class Hash {
  public:
    // Takes the four bytes lowest first by shifting, so the result does not depend on the
    // machine's byte order. The product wraps at 32 bits, as FNV-1a needs.
    void add(uint32_t v) {
        for (int i = 0; i < 4; ++i) h_ = (h_ ^ ((v >> (8 * i)) & 0xff)) * 16777619u;
    }
    // Hashing the bits makes the comparison exact: the smallest rounding difference changes the
    // hash, and so does 0.0 against -0.0.
    void add(float v) { add(std::bit_cast<uint32_t>(v)); }
    void add(eng::Vec2 v) {
        add(v.x);
        add(v.y);
    }
    uint32_t value() const { return h_; }

  private:
    uint32_t h_ = 2166136261u;
};

// A missing object adds nothing and an inactive one adds just a 0. Its position is left out, so
// two runs may differ in where a hidden object rests and still hash alike.
void addObject(Hash& h, const eng::GameObject* o) {
    if (!o) return;
    h.add(uint32_t(o->activeSelf()));
    if (o->activeSelf()) h.add(o->worldPosition());
}

}  // namespace

// Also used by ReplayPlayer::open to keep the player's own state aside, so a field added here has
// to be written back in applyStart too. Whatever has no live source keeps the default of
// StartConditions.
StartConditions ReplayGame::startConditions() const {
    StartConditions s;
    GameManager* gm = GameManager::instance.get();
    if (const game::LevelController* level = game::LevelController::instance.get())
        s.mode = level->mode();
    // These two are static and exist without a GameManager, so they are read before the early
    // return.
    s.minTime = game::DropsController::minTime;
    s.maxTime = game::DropsController::maxTime;
    if (!gm) return s;
    s.difficulty = gm->level;
    s.yumblerFruits = gm->yumblerFruits;
    s.cruncherFruits = gm->cruncherFruits;
    s.luckyAmulets = gm->itemAmulet;
    s.bestScore = gm->ff_highscore;
    s.scoreLevel = gm->diffeculty;
    s.bands = 0;
    // Packs the six flags into one byte, level1 in the lowest bit: level1 and level3 set give 1 +
    // 4 = 5. applyStart unpacks them in the same order.
    for (int i = 0; i < 6; ++i) s.bands |= uint8_t(*bandFlags(*gm, i) ? 1 << i : 0);
    s.language = gm->language;
    s.flags = uint8_t((gm->retryLevel ? StartConditions::kRetry : 0) |
                      (gm->play ? StartConditions::kTutorialDone : 0));
    if (const game::FBManager* fb = game::FBManager::instance.get(); fb && gm->connected)
        s.playerId = fb->userID;
    return s;
}

// A handed ticket goes before one from the DBManager, and is taken even when there is no level
// controller or DBManager. Without one, the DBManager is asked for a ticket of the current mode
// and may have none.
std::optional<ReplayGame::Ticket> ReplayGame::takeTicket() {
    const game::LevelController* level = game::LevelController::instance.get();
    game::DBManager* db = game::DBManager::instance.get();
    if (handed_) {
        if (db) db->playOn(handed_->ticket);  // its panel follows the game sent on it
        // The exchange empties handed_ while returning it, so one handed ticket serves one game.
        return std::exchange(handed_, std::nullopt);
    }
    if (!level || !db) return std::nullopt;
    std::optional<wire::Ticket> ticket = db->takeTicket(level->mode());
    if (!ticket) return std::nullopt;
    return Ticket{std::move(ticket->ticket), ticket->seed};
}

// Writes back what startConditions read, except the mode and the player id: the mode is settled by
// which screen gets loaded. ReplayPlayer::close calls this as well, to restore the player's state.
void ReplayGame::applyStart(const StartConditions& s) {
    game::DropsController::minTime = s.minTime;
    game::DropsController::maxTime = s.maxTime;
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    // Comes before the assignments, so that the values of s overwrite whatever it fills in.
    gm->InitializeData();
    gm->level = s.difficulty;
    gm->yumblerFruits = s.yumblerFruits;
    gm->cruncherFruits = s.cruncherFruits;
    gm->itemAmulet = s.luckyAmulets;
    gm->ff_highscore = s.bestScore;
    gm->diffeculty = s.scoreLevel;
    for (int i = 0; i < 6; ++i) *bandFlags(*gm, i) = (s.bands >> i) & 1;
    gm->language = s.language;
    gm->retryLevel = s.flags & StartConditions::kRetry;
    gm->play = s.flags & StartConditions::kTutorialDone;
    // the recorded taps through the tutorial are not replayed: its panels stay away
    gm->tutorial = false;
    // nothing of a replay goes to the cloud
    gm->allowToConnect = false;
}

// Repeats a recorded action by calling the game's own handlers. An action whose target is not
// there, such as a prompt or an item button, does nothing.
void ReplayGame::perform(Action action) {
    const GameManager* gm = GameManager::instance.get();
    game::LevelController* level = game::LevelController::instance.get();
    switch (action) {
        case Action::Start:
            if (game::StartText* p =
                    level ? level->prompt(gm && gm->language == game::kArabic) : nullptr) {
                p->StartGame();
                p->gameObject().setActive(false);
            }
            return;
        case Action::Pause:
            return game::SceneController::withInstance(
                [](game::SceneController& c) { c.ShowPauseScreen(); });
        case Action::Resume:
            return game::SceneController::withInstance(
                [](game::SceneController& c) { c.HidePauseScreen(); });
        case Action::YumblerFruit:
        case Action::CruncherFruit:
        case Action::LuckyAmulet: {
            // The buttons are looked up by object name, so renaming one of these objects makes its
            // recorded clicks go unanswered.
            const char* name = action == Action::YumblerFruit    ? "yumblerFruitBtn"
                               : action == Action::CruncherFruit ? "cruncherFruitBtn"
                                                                 : "luckyAmuletBtn";
            if (eng::GameObject* o = engine_.find(name))
                if (auto* item = o->getComponent<game::ItemController>()) item->OnItemClick();
            return;
        }
        default:
            return;  // lanes are answered where the controls are read
    }
}

// The order of the values is part of the result: adding, dropping or moving one changes the hash
// of the same game state, and hashes taken before no longer compare equal. Parts that do not exist
// add nothing.
uint32_t ReplayGame::stateHash() const {
    Hash h;
    if (const GameManager* gm = GameManager::instance.get())
        for (int v : {gm->scores, gm->hits, gm->totalScores, gm->diffeculty, int(gm->failed),
                      int(gm->finish), gm->yumblerFruits, gm->cruncherFruits, gm->itemAmulet})
            h.add(uint32_t(v));
    h.add(float(engine_.time().timeScale()));
    h.add(game::DropsController::minTime);
    h.add(game::DropsController::maxTime);
    if (const game::PlayerController* p = game::PlayerController::instance.get()) {
        h.add(uint32_t(p->pos));
        h.add(uint32_t(p->isCruncher));
        h.add(p->gameObject().worldPosition());
    }
    const game::LevelController* level = game::LevelController::instance.get();
    if (const game::DropsController* d = level ? level->drops.get() : nullptr) {
        for (int v : {d->pos, d->drops, d->megaItemCounter, d->gigaItemCounter, d->amuletCounter,
                      d->megaObstacleCounter, d->amuletTypeCounter, int(d->lucky), int(d->badluck)})
            h.add(uint32_t(v));
        for (const auto& o : d->collecatble) addObject(h, o.get());
        for (const auto& o : d->obstacle) addObject(h, o.get());
        addObject(h, d->luckyAmulet.get());
        addObject(h, d->evilAmulet.get());
    }
    return h.value();
}

// The score is filled in even while the game is still running; the end and the coins are set once
// the mode's own end flag is up. The game time is not set here.
game::replay::Outcome ReplayGame::outcome() const {
    game::replay::Outcome o;
    const GameManager* gm = GameManager::instance.get();
    const game::LevelController* level = game::LevelController::instance.get();
    if (!gm) return o;
    o.score = gm->scores;
    // Without a level controller the game counts as endless. In an endless game failed marks the
    // end, in the other mode finish does. An endless game lost at score level 99 reports 0 coins,
    // at 100 it reports newCoinsAmount.
    const bool endless = !level || level->mode() == game::LevelMode::VivureVorira;
    // the coins a game earns: a Zureza Zozezi game from score level 100, a Dodoz Udozi game
    // from 100 fruits
    if (endless && gm->failed) {
        o.end = EndReason::Lost;
        o.coins = gm->diffeculty >= 100 ? gm->newCoinsAmount : 0;
    } else if (!endless && gm->finish) {
        o.end = EndReason::Finished;
        o.coins = gm->scores >= 100 ? gm->newCoinsAmount : 0;
    }
    return o;
}

}  // namespace app
