// The drop spawner of a game screen.
#pragma once

#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/audio/sound.h"
#include "game/core/drop_interval.h"
#include "game/core/types.h"

namespace eng {
class Animator;
class GameObject;
}  // namespace eng

namespace game {

class GameManager;

// The drop spawner of a game screen. Its `mode` is the game's mode. It releases one collectable
// at a time from a pool of authored objects at one of three spawn points, waits a random time
// and repeats until the game is over. What falls follows the die roll, the drop-mix band of
// the score, a chain of counters that turns fruits into better ones and now and then into an
// amulet, and the amulet effects `lucky` and `badluck`.
// The drop interval bounds (`minTime`, `maxTime`) are those the difficulty rules set.
class DropsController : public eng::Component, public DropInterval {
  public:
    LevelMode mode = LevelMode::VivureVorira;
    eng::Ref<eng::GameObject> left, center, right;       // spawn points of lanes 1, 2 and 3
    std::vector<eng::Ref<eng::GameObject>> collecatble;  // fruits: item1, item2, item3
    std::vector<eng::Ref<eng::GameObject>> obstacle;     // obstacle1 and obstacle2
    eng::Ref<eng::GameObject> luckyAmulet, evilAmulet;
    Sound DropSound;
    eng::Ref<eng::Animator> luckyAmuletBG, amuletLight;  // boolean "fade_in"
    eng::Ref<eng::Animator> evilAmuletBG;                // boolean "fade_in"
    eng::Ref<eng::GameObject> evilFace;
    Sound amuFadeinSound, amuFadeoutSound, evilLaughsSound;
    eng::Ref<eng::Animator> x2Text, plus10Text;  // trigger "trigger"
    int pos = 0;                                 // lane of the current drop, 1 to 3
    int drops = 0;                               // the last mix roll, 1 to 6
    int megaItemCounter = 0;
    int gigaItemCounter = 0;
    int amuletCounter = 0;
    int megaObstacleCounter = 0;
    int amuletTypeCounter = 0;
    bool lucky = false;
    bool badluck = false;

    void start() override;

    // The drop loop; started once, when the spawner starts.
    eng::Routine Drop();
    // One pass of the loop's drop, by `mode`.
    void dropOnce();
    // Releases `obj` at the spawn point `spawn`.
    void Activator(eng::GameObject& obj, eng::GameObject& spawn);
    void itemDrops();
    void obstacleDrops();
    void amuletControls();

    void describe(nlohmann::json& out) const override;

  private:
    bool over(const GameManager& gm) const;
    void vivureVoriraDrop(const GameManager& gm);
    void vivarIzoziDrop(GameManager& gm);
    // The first free object of the kind in the pool, released at lane `pos`.
    void releaseFree(const std::vector<eng::Ref<eng::GameObject>>& pool, CollectableType kind);
    eng::GameObject* spawnPoint() const;
    void applyDifficulty(eng::GameObject& obj) const;
};

}  // namespace game
