// The drop loop: the mix bands, the counters, the pools and the amulet effects.
#include "game/gameplay/drops_controller.h"

#include <climits>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/world/physics.h"
#include "game/audio/sound_manager.h"
#include "game/core/game_manager.h"
#include "game/gameplay/collecable_controller.h"
#include "game/gameplay/level_controller.h"

namespace game {

namespace {

// The first drop-mix flag that is set, 1 to 6; 0 when none is.
int bandOf(const GameManager& gm) {
    const bool flags[] = {gm.level1, gm.level2, gm.level3, gm.level4, gm.level5, gm.level6};
    for (int i = 0; i < 6; ++i)
        if (flags[i]) return i + 1;
    return 0;
}

// How many fruits of one kind must fall before the next better one, and how many `item3`
// before an amulet takes its place, per band. The lower bands draw their thresholds afresh.
struct ChainRow {
    int item2Min, item2Max, item3Min, item3Max, amuletAbove;
};
constexpr ChainRow kChain[] = {
    {2, 4, 2, 3, 7},  // level1
    {2, 4, 2, 2, 7},  // level2
    {2, 3, 2, 2, 6},  // level3
    {2, 3, 2, 2, 6},  // level4
    {2, 2, 2, 2, 5},  // level5
    {2, 2, 2, 2, 5},  // level6
};

// Which amulet falls: the first kind up to `limit` times in a row, then the other once. Low
// score levels favour the lucky amulet, high ones the evil one.
struct AmuletRow {
    int upTo;
    bool luckyFirst;
    int limit;
};
constexpr AmuletRow kAmulets[] = {
    {49, true, 3},   {99, true, 2},   {299, true, 1},
    {499, false, 2}, {899, false, 3}, {INT_MAX, false, 4},
};

constexpr int kObstaclesBeforeBig = 15;  // every sixteenth obstacle is an `obstacle2`
constexpr float kDropPitchMin = 1.0f, kDropPitchMax = 1.5f;

}  // namespace

void DropsController::start() {
    StartCoroutine(Drop());
}

bool DropsController::over(const GameManager& gm) const {
    return mode == LevelMode::VivureVorira ? gm.failed : gm.totalScores < 1;
}

eng::Routine DropsController::Drop() {
    for (;;) {
        if (const GameManager* gm = GameManager::instance.get(); gm && over(*gm)) co_return;
        const LevelController* screen = LevelController::instance.get();
        if (screen && screen->gameRunning()) dropOnce();
        // Read after the drop: its difficulty has just set the bounds.
        co_await eng::waitSeconds(engine().random().range(minTime, maxTime));
    }
}

void DropsController::dropOnce() {
    GameManager* gm = GameManager::instance.get();
    if (!gm) return;
    if (mode == LevelMode::VivureVorira)
        vivureVoriraDrop(*gm);
    else
        vivarIzoziDrop(*gm);
}

// A lucky effect alone brings only fruits, an evil one alone only obstacles; otherwise the die
// and the band decide, and the chance of a fruit falls from 5 in 6 to none as the band climbs.
void DropsController::vivureVoriraDrop(const GameManager& gm) {
    pos = engine().random().range(1, 3);
    if (lucky && !badluck) return itemDrops();
    if (badluck && !lucky) return obstacleDrops();
    drops = engine().random().range(1, 6);
    const int band = bandOf(gm);
    if (band == 0) return;
    if (drops <= 6 - band)
        itemDrops();
    else
        obstacleDrops();
}

// Dodoz Udozi: five in six drops are fruits, each taken from the game's supply of fruits even
// when the pool had none free.
void DropsController::vivarIzoziDrop(GameManager& gm) {
    pos = engine().random().range(1, 3);
    drops = engine().random().range(1, 6);
    if (drops <= 5) {
        releaseFree(collecatble, CollectableType::item1);
        --gm.totalScores;
    } else {
        releaseFree(obstacle, CollectableType::obstacle1);
    }
}

void DropsController::itemDrops() {
    const GameManager* gm = GameManager::instance.get();
    const int band = gm ? bandOf(*gm) : 0;
    if (band == 0) return;
    const ChainRow& row = kChain[band - 1];
    eng::Random& random = engine().random();
    const int item2After = random.range(row.item2Min, row.item2Max);
    const int item3After = random.range(row.item3Min, row.item3Max);
    if (gigaItemCounter >= item3After) {
        if (amuletCounter > row.amuletAbove) return amuletControls();
        releaseFree(collecatble, CollectableType::item3);
        megaItemCounter = gigaItemCounter = 0;
        // During an amulet effect the amulet count starts over.
        amuletCounter = (lucky || badluck) ? 0 : amuletCounter + 1;
    } else if (megaItemCounter >= item2After) {
        releaseFree(collecatble, CollectableType::item2);
        megaItemCounter = 0;
        ++gigaItemCounter;
    } else {
        releaseFree(collecatble, CollectableType::item1);
        ++megaItemCounter;
    }
}

void DropsController::obstacleDrops() {
    if (megaObstacleCounter < kObstaclesBeforeBig) {
        releaseFree(obstacle, CollectableType::obstacle1);
        ++megaObstacleCounter;
    } else {
        releaseFree(obstacle, CollectableType::obstacle2);
        megaObstacleCounter = 0;
    }
}

void DropsController::amuletControls() {
    const int n = ++amuletTypeCounter;
    const GameManager* gm = GameManager::instance.get();
    const int d = gm ? gm->diffeculty : 0;
    const AmuletRow* row = kAmulets;
    while (d > row->upTo) ++row;
    bool luckyKind = row->luckyFirst;
    if (n > row->limit) {
        luckyKind = !luckyKind;
        amuletTypeCounter = 0;
    }
    // The amulets are single objects, released as they are, even while still in play.
    eng::GameObject* amulet = (luckyKind ? luckyAmulet : evilAmulet).get();
    eng::GameObject* spawn = spawnPoint();
    if (amulet && spawn) Activator(*amulet, *spawn);
    megaItemCounter = gigaItemCounter = amuletCounter = 0;
}

void DropsController::releaseFree(const std::vector<eng::Ref<eng::GameObject>>& pool,
                                  CollectableType kind) {
    eng::GameObject* spawn = spawnPoint();
    if (!spawn) return;
    for (const auto& ref : pool) {
        eng::GameObject* obj = ref.get();
        if (!obj || obj->activeSelf()) continue;
        const CollecableController* c = obj->getComponent<CollecableController>();
        if (c && c->type == kind) return Activator(*obj, *spawn);
    }
}

eng::GameObject* DropsController::spawnPoint() const {
    switch (pos) {
        case 1:
            return left.get();
        case 2:
            return center.get();
        case 3:
            return right.get();
        default:
            return nullptr;
    }
}

void DropsController::applyDifficulty(eng::GameObject& obj) const {
    eng::Rigidbody* body = obj.getComponent<eng::Rigidbody>();
    const GameManager* gm = GameManager::instance.get();
    if (!body || !gm) return;
    switch (gm->level) {
        case DiffcultyLevel::EASY:
            return GameManager::Easy(*body);
        case DiffcultyLevel::NORMAL:
            return GameManager::Normal(*body);
        case DiffcultyLevel::HARD:
            return GameManager::Hard(*body);
        case DiffcultyLevel::VERYHARD:
            return GameManager::VeryHard(*body);
        case DiffcultyLevel::GRADUAL:
            if (lucky || badluck) return GameManager::AmuDif(*body);
            return GameManager::diffecultyChanger(*body);
    }
}

void DropsController::Activator(eng::GameObject& obj, eng::GameObject& spawn) {
    obj.setWorldPosition(spawn.worldPosition());
    applyDifficulty(obj);
    // A re-used collectable starts its fall from rest.
    if (auto* body = obj.getComponent<eng::Rigidbody>()) body->setVelocity({0, 0});
    if (auto* collider = obj.getComponent<eng::Collider>()) collider->setEnabled(true);
    if (auto* renderer = obj.getComponent<eng::SpriteRenderer>()) renderer->setEnabled(true);
    DropSound.pitch = engine().random().range(kDropPitchMin, kDropPitchMax);
    if (SoundManager* sounds = SoundManager::instance.get()) sounds->PlayCertainClip(DropSound);
    obj.setActive(true);
}

void DropsController::describe(nlohmann::json& out) const {
    out["drops"] = {{"mode", name(mode)},
                    {"pos", pos},
                    {"drops", drops},
                    {"megaItemCounter", megaItemCounter},
                    {"gigaItemCounter", gigaItemCounter},
                    {"amuletCounter", amuletCounter},
                    {"megaObstacleCounter", megaObstacleCounter},
                    {"amuletTypeCounter", amuletTypeCounter},
                    {"lucky", lucky},
                    {"badluck", badluck},
                    {"minTime", minTime},
                    {"maxTime", maxTime}};
}

}  // namespace game
