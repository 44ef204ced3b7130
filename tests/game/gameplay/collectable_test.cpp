// Collectables: contacts, misses, spin, effects and the heads-up display.
#include <string>

#include "game/gameplay/collectable_collider.h"
#include "tests/game/gameplay/play_fixture.h"

namespace game::testing {
namespace {

using CT = CollectableType;
// The worth of each collectable placed here: a doubled fruit gives 10 and a crunched obstacle 50.
constexpr int kPoints = 5;

// A running game whose spawner releases nothing (it has no spawn points), with collectables
// placed by hand.
template <LevelMode Mode>
struct ContactsIn : PlayScreen {
    void SetUp() override {
        PlayScreen::SetUp();
        build(Mode);
        // The lists are emptied after build() has made the spawner and before startGame() sets it
        // going, so that only objects placed by a test can change the scores.
        drops->left = drops->center = drops->right = {};
        startGame();
        // Starting well above 0 lets a loss show as a lower number, since the display does not go
        // below 0.
        gm->scores = 100;
    }
    // By default the object hangs still at height 5, away from player and ground, so contacts come
    // from touch() alone. Position and gravity are set before it is activated, and the one frame
    // lets its components start.
    eng::GameObject* place(CT kind, eng::Vec2 at = {0, 5}, float gravity = 0) {
        eng::GameObject* o = collectable(*engine.activeScene(), kind, kPoints);
        o->transform().localPosition = at;
        o->getComponent<eng::Rigidbody>()->gravityScale = gravity;
        o->setActive(true);
        frames(1);
        return o;
    }
    // Calls the contact handler directly, without the physics. Its effects can be checked at once,
    // before a frame has passed, and it works while time stands still.
    void touch(eng::GameObject* o, eng::GameObject* other) {
        of(o).onTriggerEnter(*other->getComponent<eng::Collider>());
    }
    // All three have to hold, because a contact first turns off the collider and the sprite, and
    // the object itself goes inactive only later.
    static bool shown(eng::GameObject* o) {
        return o->activeSelf() && o->getComponent<eng::Collider>()->enabled() &&
               o->getComponent<eng::SpriteRenderer>()->enabled();
    }
    bool trigger(const eng::Ref<eng::Animator>& a, const char* name) const {
        return a->getBool(name);
    }
    // A trigger set in one case would still read as true in the next, so each case starts with
    // them all cleared.
    void resetTriggers() {
        for (const char* t : {"eating", "cruncher_eating", "hit"})
            player->playerAnim->resetTrigger(t);
        drops->x2Text->resetTrigger("trigger");
        drops->plus10Text->resetTrigger("trigger");
    }

    struct Case {
        CT kind;
        bool onPlayer;  // otherwise it reaches the ground
        bool lucky, badluck, cruncher;
        int scores, hits;  // changes at the contact
        const char* pose;  // the character's trigger, or null
        bool x2, plus10;
    };
    // Runs one contact in two steps: what changes at once, and what changes after the short wait.
    // State left by the case before is overwritten first, so the cases do not depend on their
    // order.
    void check(const Case& c) {
        SCOPED_TRACE(::testing::Message()
                     << PlayScreen::name(c.kind)
                     << (c.onPlayer ? " on the player" : " on the ground") << " lucky " << c.lucky
                     << " badluck " << c.badluck << " cruncher " << c.cruncher);
        gm->scores = 100;
        gm->hits = 0;
        drops->lucky = c.lucky;
        drops->badluck = c.badluck;
        player->isCruncher = c.cruncher;
        // 5 lies outside the 0.8 to 1.0 that eating and being hit choose from, so it shows whether
        // a new pitch was set.
        player->eatingSound.pitch = 5;
        resetTriggers();
        eng::GameObject* o = place(c.kind);
        touch(o, c.onPlayer ? &player->gameObject() : ground);

        EXPECT_EQ(gm->scores, 100 + c.scores);
        EXPECT_EQ(gm->hits, c.hits);
        EXPECT_TRUE(o->activeSelf());
        EXPECT_FALSE(o->getComponent<eng::Collider>()->enabled());
        EXPECT_FALSE(o->getComponent<eng::SpriteRenderer>()->enabled());
        // With a null pose all three triggers have to stay off; otherwise only the named one may
        // be set.
        for (const char* pose : {"eating", "cruncher_eating", "hit"})
            EXPECT_EQ(trigger(player->playerAnim, pose), c.pose && std::string(pose) == c.pose)
                << pose;
        EXPECT_EQ(trigger(drops->x2Text, "trigger"), c.x2);
        EXPECT_EQ(trigger(drops->plus10Text, "trigger"), c.plus10);
        // A pose brings a new pitch, except when a cruncher eats an obstacle. That case sets
        // "cruncher_eating" but leaves the pitch at 5.
        const bool newPitch = c.pose && !(c.cruncher && CollecableController::isObstacle(c.kind));
        if (newPitch) {
            EXPECT_GE(player->eatingSound.pitch, 0.8f);
            EXPECT_LE(player->eatingSound.pitch, 1.0f);
        } else {
            EXPECT_EQ(player->eatingSound.pitch, 5);
        }
        EXPECT_EQ(drops->lucky, c.lucky);  // no amulet effect started
        EXPECT_EQ(drops->badluck, c.badluck);

        frames(3);  // 0.1 s later it is gone and the display follows
        EXPECT_FALSE(o->activeSelf());
        // Whole-number division: a missed fruit leaves 95 and gives 9, a crunched obstacle leaves
        // 150 and gives 15.
        EXPECT_EQ(gm->diffeculty, (100 + c.scores) / 10);
    }
};
using Contacts = ContactsIn<LevelMode::VivureVorira>;
using DodozContacts = ContactsIn<LevelMode::VivarIzozi>;

TEST_F(Contacts, FruitsScoreAndObstaclesHurtInZurezaZozezi) {
    // A fruit adds 5, or 10 with luck. An obstacle adds 5 to hits and leaves the scores alone, but
    // for a cruncher it adds 50. A fruit on the ground costs 5 unless luck or bad luck is on.
    // Obstacles and amulets on the ground cost nothing.
    for (const Case& c : {
             Case{CT::item1, true, false, false, false, kPoints, 0, "eating", false, false},
             Case{CT::item3, true, true, false, false, 2 * kPoints, 0, "eating", true, false},
             Case{CT::item2, true, false, false, true, kPoints, 0, "cruncher_eating", false, false},
             Case{CT::obstacle1, true, false, false, false, 0, kPoints, "hit", false, false},
             Case{CT::obstacle2, true, false, false, true, 10 * kPoints, 0, "cruncher_eating",
                  false, true},
             Case{CT::item1, false, false, false, false, -kPoints, 0, nullptr, false, false},
             Case{CT::item2, false, true, false, false, 0, 0, nullptr, false, false},
             Case{CT::item3, false, false, true, false, 0, 0, nullptr, false, false},
             Case{CT::obstacle1, false, false, false, false, 0, 0, nullptr, false, false},
             Case{CT::luckyAmulet, false, false, false, false, 0, 0, nullptr, false, false},
             Case{CT::evilAmulet, false, false, false, false, 0, 0, nullptr, false, false},
         })
        check(c);
}

TEST_F(DodozContacts, ObstaclesCostPointsAndMissesCostNothingInDodozUdozi) {
    // The differences from the other mode: luck does not double a fruit, an obstacle takes 5 from
    // the scores instead of adding to hits, and a fruit on the ground costs nothing. Crunching an
    // obstacle still gives 50.
    for (const Case& c : {
             Case{CT::item1, true, true, false, false, kPoints, 0, "eating", false, false},
             Case{CT::obstacle1, true, false, false, false, -kPoints, 0, "hit", false, false},
             Case{CT::obstacle1, true, false, false, true, 10 * kPoints, 0, "cruncher_eating",
                  false, true},
             Case{CT::item1, false, false, false, false, 0, 0, nullptr, false, false},
         })
        check(c);
}

TEST_F(Contacts, TenDamagePointsFailTheGameWhenTheDisplayRefreshes) {
    // The obstacle brings hits from 9 to 14, past the limit of 10. The contact only counts the
    // damage; the game fails at the refresh, once the wait is over.
    gm->hits = 9;
    eng::GameObject* rock = place(CT::obstacle1);
    touch(rock, &player->gameObject());
    EXPECT_FALSE(gm->failed);
    frames(3);
    EXPECT_TRUE(gm->failed);
}

TEST_F(DodozContacts, DamageNeverFailsDodozUdozi) {
    gm->hits = 9;
    // The obstacle takes 5 from 3, which would give -2, and the refresh brings that up to 0.
    gm->scores = 3;
    touch(place(CT::obstacle1), &player->gameObject());
    frames(3);
    EXPECT_FALSE(gm->failed);
    EXPECT_EQ(gm->scores, 0);  // shown no lower than 0
}

TEST_F(Contacts, AfterFailureContactsChangeNothing) {
    gm->failed = true;
    for (CT kind : {CT::item1, CT::obstacle1, CT::luckyAmulet}) {
        eng::GameObject* o = place(kind);
        touch(o, &player->gameObject());
        touch(o, ground);
        // Six frames are twice the wait that follows a counted contact, so a removal started by
        // either touch would have happened by now.
        frames(6);
        EXPECT_TRUE(shown(o)) << PlayScreen::name(kind);
    }
    EXPECT_EQ(gm->scores, 100);
    EXPECT_EQ(gm->hits, 0);
    EXPECT_FALSE(drops->lucky);
}

TEST_F(Contacts, AnUntaggedColliderRefreshesTheDisplayAtOnceAndTheObjectFallsOn) {
    gm->scores = 57;
    eng::GameObject* o = place(CT::item1);
    touch(o, stranger);
    // 57 / 10 is 5 in whole numbers. It is checked before any frame runs, so the refresh took
    // place inside the contact itself.
    EXPECT_EQ(gm->diffeculty, 5);
    frames(6);
    EXPECT_TRUE(shown(o));
    EXPECT_EQ(gm->scores, 57);
}

TEST_F(Contacts, AmuletEffectsLastFifteenSeconds) {
    struct Case {
        CT kind;
        // Pointers to members let one loop body follow either amulet. The lucky one fades in two
        // animators and the evil one a single one, hence the list.
        bool DropsController::*flag;
        std::vector<eng::Ref<eng::Animator> DropsController::*> visuals;
    };
    for (const Case& c :
         {Case{CT::luckyAmulet,
               &DropsController::lucky,
               {&DropsController::luckyAmuletBG, &DropsController::amuletLight}},
          Case{CT::evilAmulet, &DropsController::badluck, {&DropsController::evilAmuletBG}}}) {
        SCOPED_TRACE(PlayScreen::name(c.kind));
        const bool evil = c.kind == CT::evilAmulet;
        eng::GameObject* amulet = place(c.kind);
        touch(amulet, &player->gameObject());
        EXPECT_TRUE(drops->*c.flag);
        EXPECT_EQ(drops->amuFadeinSound.pitch, evil ? 1 : 2);
        for (auto visual : c.visuals) EXPECT_TRUE((drops->*visual)->getBool("fade_in"));
        EXPECT_EQ(drops->evilFace->activeSelf(), evil);
        EXPECT_TRUE(amulet->activeSelf());  // unseen and untouchable while it works
        EXPECT_FALSE(amulet->getComponent<eng::Collider>()->enabled());
        EXPECT_FALSE(amulet->getComponent<eng::SpriteRenderer>()->enabled());

        // 14.9 and then 0.2 seconds put the checks just before and just after the 15 second mark.
        seconds(14.9);
        EXPECT_TRUE(drops->*c.flag);
        seconds(0.2);
        EXPECT_FALSE(drops->*c.flag);
        for (auto visual : c.visuals) EXPECT_FALSE((drops->*visual)->getBool("fade_in"));
        EXPECT_FALSE(drops->evilFace->activeSelf());
        EXPECT_FALSE(amulet->activeSelf());
        // The amulet carries points like every object placed here, but eating it must not add
        // them.
        EXPECT_EQ(gm->scores, 100);
    }
}

TEST_F(Contacts, TheFirstOfTwoLuckyEffectsToEndTurnsLuckOff) {
    eng::GameObject* first = place(CT::luckyAmulet);
    touch(first, &player->gameObject());
    seconds(5);
    eng::GameObject* second = place(CT::luckyAmulet);
    touch(second, &player->gameObject());
    // The first amulet was eaten about 5 seconds before the second, so after 10.1 more its 15
    // seconds are over while the second has almost 5 left. Luck is a single flag, not a count, so
    // the first ending clears it for both.
    seconds(10.1);  // the first ends
    EXPECT_FALSE(drops->lucky);
    EXPECT_FALSE(drops->luckyAmuletBG->getBool("fade_in"));
    EXPECT_FALSE(first->activeSelf());
    EXPECT_TRUE(second->activeSelf());
    // Set to 0 so that the 2 found below can only come from the second effect's end.
    drops->amuFadeoutSound.pitch = 0;
    seconds(5);  // the second ends: only its sound and its own object
    EXPECT_EQ(drops->amuFadeoutSound.pitch, 2);
    EXPECT_FALSE(drops->lucky);
    EXPECT_FALSE(second->activeSelf());
}

TEST_F(Contacts, CollectablesSpinAndShineOnlyWhileGameTimeRuns) {
    eng::GameObject* fruit = place(CT::item1);
    eng::GameObject* rock = place(CT::obstacle1);
    of(fruit).rotationSpeed = 10;
    // Placing the fruit and the rock has already run frames, so the angle is set back before
    // counting.
    fruit->transform().localRotation = 0;
    frames(3);
    // The speed is added once per frame: three frames give 30 degrees, the lucky frame after them
    // makes it 40, and the 30 frames at time scale 0 add nothing.
    EXPECT_FLOAT_EQ(fruit->transform().localRotation, 30);
    EXPECT_EQ(fruit->getComponent<eng::SpriteRenderer>()->sprite, "fruit");

    drops->lucky = true;
    frames(1);
    for (eng::GameObject* o : {fruit, rock})
        EXPECT_EQ(o->getComponent<eng::SpriteRenderer>()->sprite, "golden fruit");

    engine.time().setTimeScale(0);
    // The rock is touched while time stands still. Its removal is then pending, and the 30 frames
    // must not use up any of the wait.
    touch(rock, ground);
    frames(30);
    EXPECT_FLOAT_EQ(fruit->transform().localRotation, 40);
    EXPECT_TRUE(rock->activeSelf());  // its wait stands still too
    engine.time().setTimeScale(1);
    frames(4);
    EXPECT_FALSE(rock->activeSelf());
}

TEST_F(Contacts, FallingFruitsMeetThePlayerOrTheGround) {
    struct Case {
        float x;
        int scores;
    };
    // The scores carry over from one case to the next: the fruit caught at x = 0 makes 105, and
    // the one that lands in the side lane takes 5 away again, leaving 100.
    for (const Case& c : {Case{0, 100 + kPoints}, Case{-kLaneX, 100 + kPoints - kPoints}}) {
        SCOPED_TRACE("x " + std::to_string(c.x));
        // The only objects here that really fall: with gravity on, the contact comes from the
        // physics and not from touch().
        eng::GameObject* fruit = place(CT::item1, {c.x, 0}, 1.2f);
        seconds(2);
        EXPECT_EQ(gm->scores, c.scores);
        EXPECT_FALSE(fruit->activeSelf());
    }
}

TEST_F(Contacts, ASecondTriggerHidesAndDeactivatesItsCollectable) {
    eng::Scene& s = *engine.activeScene();
    eng::GameObject* parent = s.create("bundle");
    // Kept inactive while it is put together, so that the trigger's component starts only when its
    // neighbour "body" exists and can be found.
    parent->setActive(false);
    eng::GameObject* inner = s.create("trigger", parent);
    inner->addComponent<eng::Collider>();
    auto* second = inner->addComponent<CollectableCollider>();
    eng::GameObject* body = s.create("body", parent);
    auto* bodyCol = body->addComponent<eng::Collider>();
    auto* bodySprite = body->addComponent<eng::SpriteRenderer>();
    parent->setActive(true);
    frames(1);
    // The collider it finds has to be the one on "body", not the one on its own object.
    ASSERT_EQ(second->parentCol.get(), bodyCol);

    second->onTriggerEnter(*stranger->getComponent<eng::Collider>());
    frames(2);
    EXPECT_TRUE(parent->activeSelf());
    EXPECT_TRUE(bodyCol->enabled());

    // The body is hidden at the contact itself, but the parent goes inactive only in the frame
    // after. The untagged collider above did neither.
    second->onTriggerEnter(*ground->getComponent<eng::Collider>());
    EXPECT_FALSE(bodyCol->enabled());
    EXPECT_FALSE(bodySprite->enabled());
    frames(1);
    EXPECT_FALSE(parent->activeSelf());
}

}  // namespace
}  // namespace game::testing
