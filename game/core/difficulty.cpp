// How hard a game is: the drop-mix band follows the score level, and every released
// collectable gets the falling speed and drop interval of the chosen difficulty.
#include "engine/world/physics.h"
#include "game/core/drop_interval.h"
#include "game/core/game_manager.h"
#include "wire/start_rules.h"

namespace game {

namespace {

using wire::Pace;

void apply(eng::Rigidbody& body, const Pace& pace) {
    DropInterval::minTime = pace.minTime;
    DropInterval::maxTime = pace.maxTime;
    body.gravityScale = pace.gravityScale;
}

// The drop-mix band of a score level, 1 to 6; 0 keeps the band that is set. Level 1 holds
// through a score of 699, and a score that falls back below 700 keeps the higher band.
int bandOf(int d) {
    if (d <= 6) return 1;
    if (d < 70) return 0;
    if (d < 140) return 2;
    if (d < 300) return 3;
    if (d < 500) return 4;
    if (d < 800) return 5;
    return 6;
}

}  // namespace

void GameManager::dropsControl() {
    const int band = bandOf(diffeculty);
    if (band == 0) return;
    bool* flags[] = {&level1, &level2, &level3, &level4, &level5, &level6};
    for (int i = 0; i < 6; ++i) *flags[i] = (i + 1 == band);
}

void GameManager::diffecultyChanger(eng::Rigidbody& body) {
    const int d = instance ? instance->diffeculty : 0;
    for (const wire::GradualRow& row : wire::kGradualPaces) {
        if (d <= row.upTo) return apply(body, row.pace);
    }
}

void GameManager::Easy(eng::Rigidbody& body) {
    apply(body, wire::kEasyPace);
}
void GameManager::Normal(eng::Rigidbody& body) {
    apply(body, wire::kNormalPace);
}
void GameManager::Hard(eng::Rigidbody& body) {
    apply(body, wire::kHardPace);
}
void GameManager::VeryHard(eng::Rigidbody& body) {
    apply(body, wire::kVeryHardPace);
}
// While an amulet is in effect the pace is that of the hardest difficulty, whatever the score.
void GameManager::AmuDif(eng::Rigidbody& body) {
    apply(body, wire::kVeryHardPace);
}

}  // namespace game
