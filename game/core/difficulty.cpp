// How hard a game is: the drop-mix band follows the score level, and every released
// collectable gets the falling speed and drop interval of the chosen difficulty.
#include <climits>

#include "engine/world/physics.h"
#include "game/core/drop_interval.h"
#include "game/core/game_manager.h"

namespace game {

namespace {

struct Pace {
    float minTime, maxTime, gravityScale;
};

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

// Gradual difficulty: fruits fall faster and come more often as the score level grows. Each
// row holds up to its score level, inclusive. At the start the wait lies between 1.3 and 1.5 s.
struct GradualRow {
    int upTo;
    Pace pace;
};
constexpr GradualRow kGradual[] = {
    {0, {1.5f, 1.3f, 1.2f}},            // scores below 10
    {1, {1.0f, 1.2f, 1.4f}},            // 10 to 19
    {4, {0.8f, 0.9f, 1.3f}},            // 20 to 49
    {6, {0.5f, 0.7f, 1.4f}},            // 50 to 69
    {9, {0.45f, 0.5f, 1.8f}},           // 70 to 99
    {99, {0.4f, 0.5f, 2.0f}},           // 100 to 999
    {199, {0.4f, 0.4f, 2.2f}},          // 1000 to 1999
    {499, {0.39f, 0.39f, 2.25f}},       // 2000 to 4999
    {899, {0.385f, 0.385f, 2.3f}},      // 5000 to 8999
    {INT_MAX, {0.375f, 0.375f, 2.3f}},  // 9000 and more
};

}  // namespace

void GameManager::dropsControl() {
    const int band = bandOf(diffeculty);
    if (band == 0) return;
    bool* flags[] = {&level1, &level2, &level3, &level4, &level5, &level6};
    for (int i = 0; i < 6; ++i) *flags[i] = (i + 1 == band);
}

void GameManager::diffecultyChanger(eng::Rigidbody& body) {
    const int d = instance ? instance->diffeculty : 0;
    for (const GradualRow& row : kGradual) {
        if (d <= row.upTo) return apply(body, row.pace);
    }
}

void GameManager::Easy(eng::Rigidbody& body) {
    apply(body, {1.5f, 1.5f, 1.2f});
}
void GameManager::Normal(eng::Rigidbody& body) {
    apply(body, {1.0f, 1.0f, 1.4f});
}
void GameManager::Hard(eng::Rigidbody& body) {
    apply(body, {0.6f, 0.6f, 1.7f});
}
void GameManager::VeryHard(eng::Rigidbody& body) {
    apply(body, {0.4f, 0.4f, 2.3f});
}
// While an amulet is in effect the pace is that of the hardest difficulty, whatever the score.
void GameManager::AmuDif(eng::Rigidbody& body) {
    apply(body, {0.4f, 0.4f, 2.3f});
}

}  // namespace game
