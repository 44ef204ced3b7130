// The end of a game: the Zureza Zozezi end sequence and best score, and the Dodoz Udozi check.
#include <utility>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "game/audio/audio_controller.h"
#include "game/audio/record_particles.h"
#include "game/core/game_manager.h"
#include "game/core/game_screen.h"

namespace game {

namespace {

// Coins for a failed Zureza Zozezi game by its score level (score / 10); below 100 the
// game earns nothing and the coin animation does not play.
int zurezaZozeziReward(int scoreLevel) {
    if (scoreLevel >= 500) return 3;
    if (scoreLevel >= 200) return 2;
    return scoreLevel >= 100 ? 1 : 0;
}

// Coins for a Dodoz Udozi game of 100 points or more. The easy difficulties earn nothing, and
// say so, so the coin animation never credits an amount left over from an earlier game.
int dodozUdoziReward(DiffcultyLevel level) {
    if (level == DiffcultyLevel::VERYHARD) return 2;
    return level == DiffcultyLevel::HARD ? 1 : 0;
}

eng::GameObject* showBanner(const GameManager& gm, const eng::Ref<eng::GameObject>& arabic,
                            const eng::Ref<eng::GameObject>& english) {
    eng::GameObject* banner = (rightToLeft(gm.language) ? arabic : english).get();
    if (banner) banner->setActive(true);
    return banner;
}

void playSound(const GameManager& gm, const char* sound) {
    if (gm._audio) gm._audio->PlayClip(sound);
}

// The coins fly to the counter, whose animation credits `newCoinsAmount` when they land.
void playCoinReward(const GameManager& gm) {
    if (GameScreen* screen = GameScreen::current.get()) screen->coinsEarned(gm.newCoinsAmount);
    if (gm.mainCoinsContainer) gm.mainCoinsContainer->setTrigger("trigger");
}

void cheer() {
    if (GameScreen* screen = GameScreen::current.get()) screen->cheer();
}

// The one rule for a new best Zureza Zozezi score.
bool beatsBest(const GameManager& gm) {
    return gm.scores > gm.ff_highscore;
}

void allowRetryAndQuit() {
    if (GameScreen* screen = GameScreen::current.get()) screen->activateButton = true;
}

// The score display moves under its final place and onto it.
void moveScoreToFinalPlace(const GameScreen& screen) {
    eng::GameObject* score = screen.scoreContainer.get();
    eng::GameObject* place = screen.finalScorePos.get();
    if (!score || !place) return;
    score->engine().setParent(score, place);
    if (!score->hasLayout()) {
        score->setWorldPosition(place->worldPosition());
        return;
    }
    eng::RectLayout& layout = score->layout();
    layout.anchorMin = layout.anchorMax = std::as_const(*place).layout().pivot;
    layout.anchoredPosition = {};
}

}  // namespace

eng::Routine GameManager::showAchievement() {
    ++achievementsStarted_;
    if (const GameScreen* screen = GameScreen::current.get()) moveScoreToFinalPlace(*screen);
    if (diffeculty >= 100) newCoinsAmount = zurezaZozeziReward(diffeculty);
    // Decided before the best-score update stores this score.
    const bool newRecord = beatsBest(*this);
    if (newRecord) {
        co_await eng::waitSeconds(1);
        if (const GameScreen* screen = GameScreen::current.get())
            if (eng::GameObject* banner = showBanner(*this, screen->arNewRecord, screen->enNewRecord))
                if (auto* fanfare = banner->getComponent<RecordParticles>())
                    fanfare->PlayParticles();  // a gold burst and the fanfare
        cheer();
        co_await eng::waitSeconds(2);
        if (diffeculty >= 100) {
            playCoinReward(*this);
            co_await eng::waitSeconds(2);
        }
    } else {
        if (diffeculty >= 100) {
            playCoinReward(*this);
            co_await eng::waitSeconds(3);
        } else {
            co_await eng::waitSeconds(1);
        }
        if (const GameScreen* screen = GameScreen::current.get())
            showBanner(*this, screen->arWishingLuckTitle, screen->enWishingLuckTitle);
    }
    allowRetryAndQuit();
}

eng::Routine GameManager::UpdateFFHighscore() {
    if (!beatsBest(*this)) co_return;
    ff_highscore = scores;
    // Kept at once: the upload takes seconds, and a game closed meanwhile would lose the new
    // best on this device while the cloud holds it, never to be merged back.
    SaveData();
    // The upload decides whether it may go and saves what came of it.
    if (postFFScoreRequest) co_await eng::waitRoutine(StartCoroutine(postFFScoreRequest()));
}

eng::Routine GameManager::VivarIzoziController() {
    while (totalScores > 0) co_await eng::waitSeconds(0.2);
    playSound(*this, "Finish Whistle");
    co_await eng::waitSeconds(2);
    finish = true;
    if (scores < 100) {
        allowRetryAndQuit();
        co_return;
    }
    newCoinsAmount = dodozUdoziReward(level);
    playSound(*this, "Vectory");
    if (const GameScreen* screen = GameScreen::current.get())
        showBanner(*this, screen->arExcellent, screen->enExcellent);
    cheer();
    co_await eng::waitSeconds(2);
    playCoinReward(*this);
    co_await eng::waitSeconds(2);
    allowRetryAndQuit();
}

void GameManager::startVivarIzoziCheck(GameScreen& screen) {
    if (vivarIzoziCheck_.running()) return;
    vivarIzoziCheck_ = screen.StartCoroutine(VivarIzoziController());
}

}  // namespace game
