// A game screen for the end of a game: banners, coin counter and sounds.
#pragma once

#include <string_view>
#include <vector>

#include "engine/anim/animation_system.h"
#include "engine/anim/animator.h"
#include "engine/platform/audio/clip.h"
#include "engine/world/audio.h"
#include "game/audio/audio_controller.h"
#include "game/audio/sound_manager.h"
#include "tests/game/gameplay/screen_fixture.h"

namespace game::testing {

// Stands in for the coin counter's animation hook: credits what the game set aside.
struct CoinCounter : eng::Component {
    int credits = 0;
    void AddCoinsAmount() {
        GameManager::instance->rewardedCoins += GameManager::instance->newCoinsAmount;
        ++credits;
    }
};

// A game screen with what the end of a game plays on: the named sounds on a pool of sources,
// the coin counter whose animation credits the reward half a second after its trigger, and
// the score display with its final place.
struct EndTest : ScreenTest {
    eng::AnimationSystem animation{engine};
    eng::AudioSystem audio{engine, false};
    std::vector<eng::Clip> clips;
    SoundManager* pool = nullptr;
    CoinCounter* coins = nullptr;

    void SetUp() override {
        ScreenTest::SetUp();
        SoundManager::instance = {};
        for (const char* name : {"Finish Whistle", "Vectory", "Item Clicked", "Disabled Button",
                                 "Fade In", "Fade Out", "Countdown"})
            clips.emplace_back(name, std::vector<float>(eng::kSampleRate / 2, 0.1f));
    }

    // The game screen, started, with the central state in the given language.
    void buildGame(LevelMode mode, int language = 1) {
        prepareGame(mode);
        frames();
        gm->language = language;
    }
    // The game screen before its first frame: more objects may still join it.
    void prepareGame(LevelMode mode) {
        build(SceneType::GAMESCENE, mode);
        addSounds();
        addCoinCounter();
        level->finalScorePos = engine.create("finalScorePos");
        level->finalScorePos->transform().localPosition = {2, 7};
        level->scoreContainer = engine.create("scoreContainer");
    }

    void addSounds() {
        eng::GameObject* root = engine.create("sounds");
        pool = root->addComponent<SoundManager>();
        for (int i = 0; i < 4; ++i)
            pool->sources.emplace_back(
                engine.create("source", root)->addComponent<eng::AudioSource>());
        auto* named = root->addComponent<AudioController>();
        for (const eng::Clip& clip : clips) named->sounds.push_back({clip.name(), &clip, 1, 1});
        gm->_audio = named;
    }

    void addCoinCounter() {
        gm->mainCoinsContainer =
            engine
                .instantiate([&] {
                    eng::GameObject* o = engine.create("mainCoinsContainer");
                    coins = o->addComponent<CoinCounter>();
                    auto* anim = o->addComponent<eng::Animator>();
                    anim->addTrigger("trigger");
                    anim->addState("idle", eng::AnimationClip(1, true));
                    eng::AnimationClip reward(0.5);
                    reward.addEvent(0.5, &CoinCounter::AddCoinsAmount);
                    anim->addState("reward", reward);
                    anim->addTransition({.from = "idle", .to = "reward", .when = {{"trigger"}}});
                    anim->addTransition({.from = "reward", .to = "idle", .hasExitTime = true});
                    return o;
                })
                ->getComponent<eng::Animator>();
    }

    // Whether a clip of that name is playing now.
    const eng::Clip* clip(std::string_view name) const {
        for (const eng::Clip& c : clips)
            if (c.name() == name) return &c;
        return nullptr;
    }
    bool playing(std::string_view name) const {
        for (const auto& source : pool->sources)
            if (source->isPlaying() && source->clip->name() == name) return true;
        return false;
    }
    bool silent() const {
        for (const auto& source : pool->sources)
            if (source->isPlaying()) return false;
        return true;
    }

    // A running Zureza Zozezi game at that score takes its tenth hit.
    void failWith(int score) {
        startGame();
        gm->scores = score;
        gm->UpdateHUD();
        gm->hits = 10;
        gm->UpdateHUD();
    }
    // Frames until the end of the game allows retry and quit; -1 if it does not within 10 s.
    int framesUntilSettled() {
        for (int n = 0; n < 300; ++n) {
            if (level->activateButton) return n;
            EXPECT_FALSE(level->retryBtn->activeSelf()) << "retry shown before it is allowed";
            frames();
        }
        return -1;
    }
};

}  // namespace game::testing
