// The character: lanes, keys, touch, the pad, the Doredero form and a lost game.
#include <cmath>

#include "tests/game/gameplay/play_fixture.h"

namespace game::testing {
namespace {

using PC = PlayerControls;

struct Player : PlayScreen {
    // Empty pools: nothing that falls may hurt the character while it moves.
    void build(LevelMode mode = LevelMode::VivureVorira, PC controls = PC::KEYBOARD,
               ControllerType type = ControllerType::PC) {
        // The base name is spelled out because this build() hides the one in PlayScreen; without
        // it the call would not reach the fixture. The amulets exist even with empty pools.
        PlayScreen::build(mode, controls, type, Pools{0, 0, 0, 0, 0});
    }
    float x() const { return player->gameObject().worldPosition().x; }
    // Holds or lets go of the left and right input of the scheme.
    void hold(PC scheme, bool leftHeld, bool rightHeld, bool down) {
        // A side whose flag is false is left untouched, so the same flags must be passed again
        // with down false to let go of what was pressed.
        switch (scheme) {
            case PC::KEYBOARD:
                if (leftHeld) down ? input.keyDown(eng::Key::Left) : input.keyUp(eng::Key::Left);
                if (rightHeld) down ? input.keyDown(eng::Key::Right) : input.keyUp(eng::Key::Right);
                break;
            case PC::TOUCH:
                for (auto [held, button] : {std::pair{leftHeld, player->leftButton.get()},
                                            std::pair{rightHeld, player->rightButton.get()}})
                    if (held) down ? button->press() : (void)button->release();
                break;
            case PC::JOYSTICK:
                if (leftHeld) input.controllerButton(eng::PadButton::LeftShoulder, down);
                if (rightHeld) input.controllerButton(eng::PadButton::RightShoulder, down);
                break;
        }
    }
    void key(eng::Key k, int framesHeld = 10) {
        // The key stays down for ten frames by default, so an action that repeated on every frame
        // would show up as ten changes. The frame after the release lets the next press count as a
        // new one.
        input.keyDown(k);
        frames(framesHeld);
        input.keyUp(k);
        frames(1);
    }
    void expectVolumes(float v) {
        EXPECT_FLOAT_EQ(player->eatingSound.volume, v);
        EXPECT_FLOAT_EQ(player->damageSound.volume, v);
        EXPECT_FLOAT_EQ(drops->DropSound.volume, v);
    }
};

TEST_F(Player, EachSchemeChoosesTheLaneWhileItsInputIsHeld) {
    // Built for touch because the other schemes hide the touch buttons at start-up, and the touch
    // cases need them. The scheme is then switched on the running character.
    build(LevelMode::VivureVorira, PC::TOUCH);
    struct Case {
        PC scheme;
        bool left, right;
        int pos;
    };
    // Left gives 1 and right gives -1, the opposite sign of the lane's x, and left wins when both
    // are held.
    for (const Case& c : {Case{PC::KEYBOARD, false, false, 0}, Case{PC::KEYBOARD, true, false, 1},
                          Case{PC::KEYBOARD, false, true, -1}, Case{PC::KEYBOARD, true, true, 1},
                          Case{PC::TOUCH, false, false, 0}, Case{PC::TOUCH, true, false, 1},
                          Case{PC::TOUCH, false, true, -1}, Case{PC::TOUCH, true, true, 1},
                          Case{PC::JOYSTICK, false, false, 0}, Case{PC::JOYSTICK, true, false, 1},
                          Case{PC::JOYSTICK, false, true, -1}, Case{PC::JOYSTICK, true, true, 1}}) {
        SCOPED_TRACE(::testing::Message()
                     << "scheme " << int(c.scheme) << " left " << c.left << " right " << c.right);
        player->controls = c.scheme;
        hold(c.scheme, c.left, c.right, true);
        frames(1);
        EXPECT_EQ(player->pos, c.pos);
        hold(c.scheme, c.left, c.right, false);
        frames(1);
        // The return to 0 also makes each case start from the centre.
        EXPECT_EQ(player->pos, 0);
    }
}

TEST_F(Player, TheCharacterGlidesAFixedFractionPerStepAndKeepsItsHeight) {
    build();
    startGame();
    input.keyDown(eng::Key::Left);
    // 25 physics steps; the lane is chosen in the first frame step, after that frame's
    // physics steps, and rounding may take or give one more.
    seconds(0.5);
    const float remaining = x() + kLaneX;
    // Fewer steps leave a longer way to go, so 25 steps give the lower bound, 3 * 0.8^25 or about
    // 0.011, and 22 steps the upper one, about 0.022.
    EXPECT_GE(remaining, kLaneX * std::pow(0.8f, 25));
    EXPECT_LE(remaining, kLaneX * std::pow(0.8f, 22));
    EXPECT_FLOAT_EQ(player->gameObject().worldPosition().y, kPlayerY);

    input.keyUp(eng::Key::Left);
    seconds(1);
    // One second is about 50 physics steps, which leave 3 * 0.8^50, far less than the tolerance.
    EXPECT_NEAR(x(), 0, 0.01f);  // back to the centre
    input.keyDown(eng::Key::Right);
    seconds(1);
    EXPECT_NEAR(x(), kLaneX, 0.01f);
}

TEST_F(Player, TheCharacterStaysPutBeforeTheStartAndAfterTheEnd) {
    build();
    struct Case {
        bool started, failed, finish;
    };
    // The case without a start must come first, because a started game is not set back between
    // cases.
    for (const Case& c :
         {Case{false, false, false}, Case{true, true, false}, Case{true, false, true}}) {
        SCOPED_TRACE(::testing::Message() << "started " << c.started << " failed " << c.failed
                                          << " finish " << c.finish);
        if (c.started) startGame();
        gm->failed = c.failed;
        gm->finish = c.finish;
        input.keyDown(eng::Key::Left);
        seconds(1);
        // The lane is still chosen while the character stands still, so it is the glide that is
        // held back and not the reading of input.
        EXPECT_EQ(player->pos, 1);
        EXPECT_FLOAT_EQ(x(), 0);
        input.keyUp(eng::Key::Left);
    }
}

TEST_F(Player, ASwitchControllerGlidesEveryFrameEvenBeforeTheStart) {
    // startGame() is left out on purpose: the glide must happen without it. Even at one step of
    // 0.2 per frame, 30 frames leave about 0.004, within the tolerance.
    build(LevelMode::VivureVorira, PC::JOYSTICK, ControllerType::Switch);
    input.controllerButton(eng::PadButton::LeftShoulder, true);
    seconds(1);
    EXPECT_NEAR(x(), -kLaneX, 0.01f);
}

TEST_F(Player, StartUpHidesTheEyesAndTheTouchButtonsAndShowsTheDoredero) {
    build();
    eng::GameObject* face = player->gameObject().child(0);
    EXPECT_EQ(player->eye1.get(), face->child(0));
    EXPECT_EQ(player->eye2.get(), face->child(1));
    EXPECT_FALSE(player->eye1->activeSelf());
    EXPECT_FALSE(player->eye2->activeSelf());
    EXPECT_FALSE(player->leftButton->gameObject().activeSelf());
    EXPECT_FALSE(player->rightButton->gameObject().activeSelf());
    EXPECT_TRUE(player->playerSprite->enabled());
    EXPECT_EQ(player->playerSprite->sprite, "doredero");
    EXPECT_EQ(PlayerController::instance.get(), player);
}

TEST_F(Player, TouchControlsShowTheirButtons) {
    build(LevelMode::VivureVorira, PC::TOUCH);
    EXPECT_TRUE(player->leftButton->gameObject().activeSelf());
    EXPECT_TRUE(player->rightButton->gameObject().activeSelf());
}

TEST_F(Player, PosesFollowTheForm) {
    build();
    eng::Animator& anim = *player->playerAnim;
    // No frame runs between these calls and the checks, so the triggers are read as they were set.
    player->Eat();
    player->Damage();
    EXPECT_TRUE(anim.getBool("eating"));
    EXPECT_TRUE(anim.getBool("hit"));
    EXPECT_FALSE(anim.getBool("cruncher_eating"));
    // Only the flag is set, without the rest of the change of form, to show that Eat chooses its
    // pose by it.
    player->isCruncher = true;
    player->Eat();
    EXPECT_TRUE(anim.getBool("cruncher_eating"));

    gm->ff_highscore = 10;
    gm->scores = 42;
    player->Lost();
    EXPECT_EQ(gm->ff_highscore, 42);  // the best score follows the lost game
    EXPECT_TRUE(anim.getBool("lost"));
    EXPECT_TRUE(player->eye1->activeSelf());
    EXPECT_TRUE(player->eye2->activeSelf());
}

TEST_F(Player, DeveloperKeysChangeTheFormOncePerPressAndOnlyFromTheOtherForm) {
    build();
    key(eng::Key::A);
    EXPECT_FALSE(player->isCruncher);  // not a developer run

    PlayerController::devKeys = true;
    key(eng::Key::D);  // already the Yumbler
    // Restoring the volumes here would multiply them by four, so a value of 1 shows that the key
    // was ignored in this form.
    expectVolumes(1);
    key(eng::Key::A);
    EXPECT_TRUE(player->isCruncher);
    EXPECT_TRUE(player->playerAnim->getBool("is_cruncher"));
    // One change of form scales the volumes by 0.25. A second one during the same long press would
    // give 0.0625.
    expectVolumes(0.25f);
    key(eng::Key::A);  // already the Doredero
    expectVolumes(0.25f);
    key(eng::Key::D);
    EXPECT_FALSE(player->isCruncher);
    EXPECT_FALSE(player->playerAnim->getBool("is_cruncher"));
    expectVolumes(1);
}

TEST_F(Player, ADorederoPeriodLastsTwentySecondsAndEndsWithFourBeeps) {
    build();
    player->StartCoroutine(player->ReleaseCruncher());
    // True without a frame in between, so the coroutine runs its first part as soon as it is
    // started.
    EXPECT_TRUE(player->isCruncher);
    expectVolumes(0.25f);
    seconds(15.9);
    EXPECT_TRUE(player->isCruncher);
    EXPECT_EQ(playing(tick), 0);

    int beeps = 0;
    bool was = false;
    // 477 frames have passed and 126 follow, 603 in all or 20.1 s, just beyond the end of the
    // period.
    for (int i = 0; i < 4 * 30 + 6; ++i) {  // 15.9 s to 20.1 s
        frames(1);
        const bool now = playing(tick) > 0;
        // A beep lasts several frames, so only the change from silence to sound is counted;
        // counting frames with sound would give more than four.
        beeps += now && !was;
        was = now;
    }
    EXPECT_EQ(beeps, 4);
    EXPECT_FLOAT_EQ(player->cruncherCountdown.pitch, 1.3f);
    EXPECT_FALSE(player->isCruncher);
    expectVolumes(1);
}

TEST_F(Player, TwoOverlappingPeriodsRestoreTheVolumesOneFactorAtATime) {
    build();
    player->StartCoroutine(player->ReleaseCruncher());
    seconds(5);
    player->StartCoroutine(player->ReleaseCruncher());
    // The second period scales volumes that are already reduced: 0.25 * 0.25 = 0.0625.
    expectVolumes(0.0625f);
    // This makes 20.1 s since the first start but 15.1 s since the second. The form ends with the
    // first period, while the volumes regain just one factor, 0.0625 * 4 = 0.25.
    seconds(15.1);  // the first period ends
    EXPECT_FALSE(player->isCruncher);
    expectVolumes(0.25f);
    // The second period is now 20.1 s old as well, and its end gives back the other factor.
    seconds(5);  // and the second
    EXPECT_FALSE(player->isCruncher);
    expectVolumes(1);
}

}  // namespace
}  // namespace game::testing
