// What a game screen shows for catches, hits, the Doredero and the amulets.
#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/anim/particle_system.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/ui/image.h"
#include "game/core/game_manager.h"
#include "game/audio/record_particles.h"
#include "game/gameplay/catch_feedback.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/player_controller.h"
#include "game/gameplay/start_text.h"
#include "tests/content/content_program.h"

namespace {

using content::testing::kFrame;
using game::CatchFeedback;
using game::CollectableType;

// Fixture for the tests below. SetUp brings up the game scene and keeps its CatchFeedback in `fx`;
// a test then causes an event, by a direct call or through play, steps whole frames and reads the
// animator states, particles and labels that result. Nothing moves between calls to `frames`, so
// the frame counts in the tests are their only clock.
struct Feedback : ::testing::Test {
    content::testing::Program p;
    CatchFeedback* fx = nullptr;
    eng::LogCapture log;

    void SetUp() override {
        p.engine.loadSceneNow(4);
        frames(2);
        fx = CatchFeedback::instance.get();
        // A fatal failure in SetUp keeps the test body from running, so the tests use `fx` without
        // checking it again.
        ASSERT_NE(fx, nullptr);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) p.engine.frame(kFrame);
    }
    // The glyphs the newest points label shows, as one string ("+15").
    std::string shown(size_t popup) const {
        std::string text;
        // Only enabled glyphs count, so a short text isn't read together with glyphs the label has
        // switched off. Colour is not looked at: a label faded to alpha 0 still reads as its text
        // while its glyphs are enabled.
        for (const auto& glyph : fx->popups[popup].glyphs) {
            if (!glyph->enabled()) continue;
            const std::string& s = glyph->sprite;
            // Signs have names of their own; for the rest, the six characters of "digit_" are cut
            // off, so "digit_5" gives "5". A sprite name shorter than six characters would make
            // `substr` throw.
            text += s == "digit_plus" ? "+" : s == "digit_minus" ? "-" : s.substr(6);
        }
        return text;
    }
};

TEST_F(Feedback, ACatchPopsRisesAndChewsWithoutADrawOfTheGamesOwnRandomSource) {
    // This is a copy taken before the catch. Had Caught drawn a number, the engine's generator
    // would be a step ahead of the copy and the next values would differ.
    eng::Random untouched = p.engine.random();
    fx->Caught({-3.2f, -7.1f}, CollectableType::item2, 15);
    EXPECT_EQ(p.engine.random().value(), untouched.value());
    frames(1);

    const auto& dots = fx->pop->particles();
    ASSERT_EQ(dots.size(), size_t(fx->pop->count));
    EXPECT_NEAR(dots[0].position.x, -3.2f, 0.5f);
    EXPECT_EQ(dots[0].color.g, CatchFeedback::colorOf(CollectableType::item2, false).g);
    EXPECT_EQ(shown(0), "+15");
    EXPECT_EQ(fx->chew->currentState(), "chew");

    // The glyphs' parent is measured because the movement is checked for the label as a whole, not
    // for one digit.
    const eng::GameObject& glyphs = *fx->popups[0].glyphs[0]->gameObject().parent();
    const float startY = glyphs.worldPosition().y;
    frames(12);
    EXPECT_GT(glyphs.worldPosition().y, startY + 0.4f);  // it rises
    frames(15);
    EXPECT_EQ(fx->popups[0].glyphs[0]->color().a, 0);  // and is gone
    EXPECT_TRUE(fx->pop->particles().empty());
    EXPECT_EQ(fx->chew->currentState(), "open");
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(Feedback, PointsLabelsTakeTurnsShowLossesAndStayOnTheScreen) {
    fx->Caught({0, -7}, CollectableType::obstacle1, -2);
    EXPECT_EQ(shown(0), "-2");
    EXPECT_EQ(fx->popups[0].anim->currentState(), "sink");
    fx->Caught({5.4f, -7}, CollectableType::item3, 120);
    EXPECT_EQ(shown(1), "+120");
    const eng::GameObject& root = *fx->popups[1].root;
    // "+120" has four glyphs; centred on the root, the last one has its centre 1.5 glyph widths to
    // the right. That point must stay within the half width although the catch was at x = 5.4. The
    // small term absorbs float rounding.
    EXPECT_LE(root.worldPosition().x + 1.5f * fx->glyphWidth, fx->halfWidth + 1e-4f);
    fx->Caught({0, -7}, CollectableType::luckyAmulet, 0);  // an amulet wins no points
    // The amulet must not use up a turn either: label 2 is still free for the next catch.
    EXPECT_EQ(fx->popups[2].anim->currentState(), "idle");
    // The loop starts at 2 and includes size, which makes size - 1 catches: they fill labels 2 to
    // size - 1, and the last one wraps round to label 0. With four labels, the turns would be 2,
    // 3, 0.
    for (size_t i = 2; i <= fx->popups.size(); ++i) fx->Caught({0, -7}, CollectableType::item1, 10);
    EXPECT_EQ(shown(0), "+10");  // the oldest label is used again
}

TEST_F(Feedback, HitsTheDorederoTheAmuletsFlashAndAnnounceThemselves) {
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to plain function pointers and get the
        // CatchFeedback as an argument.
        void (*cause)(CatchFeedback&);
        const char* flash;
        const char* banner;
    } cases[] = {
        {"hit", [](CatchFeedback& f) { f.Hurt(); }, "hurt", "hidden"},
        {"Doredero", [](CatchFeedback& f) { f.Transformed(); }, "doredero", "doredero"},
        {"clover",
         [](CatchFeedback& f) {
             f.AmuletStarted({0, -7}, CollectableType::luckyAmulet);
         },
         "lucky", "lucky"},
        {"evil eye",
         [](CatchFeedback& f) {
             f.AmuletStarted({0, -7}, CollectableType::evilAmulet);
         },
         "evil", "evil"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.cause(*fx);
        frames(1);
        EXPECT_EQ(fx->flash->currentState(), c.flash);
        EXPECT_EQ(fx->banner->currentState(), c.banner);
        // Waiting until flash and banner are back at rest also gives the next case a clean start,
        // since all cases share one scene.
        frames(60);
        EXPECT_EQ(fx->flash->currentState(), "idle");
        EXPECT_EQ(fx->banner->currentState(), "hidden");
    }
    fx->Hurt();
    frames(1);
    EXPECT_EQ(fx->shakes[0]->currentState(), "hurt");
    frames(4);
    EXPECT_NE(fx->shakes[0]->gameObject().transform().localPosition.x, 0);
    frames(10);
    // The comparison is exact: an offset left over here, however small, would leave the object
    // displaced after a hit.
    EXPECT_EQ(fx->shakes[0]->gameObject().transform().localPosition.x, 0);
}

// Through the real contact: a fruit that meets the character scores, pops where it was and
// shows its points; once the game is lost the Yumbler stops blinking.
TEST_F(Feedback, AFruitCaughtInPlayShowsItsPointsAndALostYumblerStopsBlinking) {
    game::PlayerController* player = game::PlayerController::instance.get();
    game::DropsController* drops = game::LevelController::instance->drops.get();
    eng::GameObject* fruit = drops->collecatble[0].get();  // an apple, ten points
    fruit->setActive(true);
    // Placing the fruit on the character lets the following frames find the contact themselves;
    // Caught is not called by the test.
    fruit->setWorldPosition(player->gameObject().worldPosition());
    frames(3);
    EXPECT_EQ(game::GameManager::instance->scores, 10);
    EXPECT_EQ(shown(0), "+10");
    EXPECT_FALSE(fx->pop->particles().empty());

    EXPECT_EQ(fx->blink->currentState(), "blink");
    // The parameter is set on the player's animator directly, so the blinking is tested without
    // playing a game to its loss.
    player->playerAnim->setBool("lost", true);
    frames(2);
    EXPECT_EQ(fx->blink->currentState(), "still");
    for (const char* lid : {"lidLeft", "lidRight"})
        EXPECT_FALSE(fx->blink->gameObject().findChild(lid)->activeSelf());
}

// A Zureza Zozezi game that ends with a new record and coins: the gold ribbon, a happy
// Yumbler without crosses for eyes, the coins flying to the counter with their "+2", and the
// counter crediting them as they land.
TEST_F(Feedback, ANewRecordCheersAndItsCoinsFlyToTheCounter) {
    bool burstSeen = false;
    game::GameManager* gm = game::GameManager::instance.get();
    game::LevelController* level = game::LevelController::instance.get();
    game::PlayerController* player = game::PlayerController::instance.get();
    level->enStartText->getComponent<game::StartText>()->startGame = true;
    gm->ff_highscore = 100;
    // Starting from 4 rather than 0 shows that the two coins are added to the old balance: 4 + 2 =
    // 6.
    gm->rewardedCoins = 4;
    gm->scores = 2150;  // a score level of 215: two coins
    gm->diffeculty = 215;
    gm->hits = 10;
    bool flew = false, cheered = false;
    // Runs for at most 360 frames and stops early once the flight has been seen and the balance is
    // 6. Both are needed, as a balance credited without a flight must not end the loop as a
    // success.
    for (int i = 0; i < 12 * 30 && !(flew && gm->rewardedCoins == 6); ++i) {
        frames(1);
        // The flight, the cheer and the burst may be over before the loop ends, so each is noted
        // in a flag on the frame where it shows.
        if (fx->coins->currentState() == "fly2") flew = true;
        if (level->enNewRecord->activeSelf()) {
            EXPECT_EQ(level->enNewRecord->getComponent<eng::Image>()->sprite, "banner_gold");
            cheered = cheered || player->playerAnim->currentState() == "happy";
            const auto* burst = level->enNewRecord->getComponent<game::RecordParticles>();
            burstSeen = burstSeen || !burst->particleObj->particles().empty();
        }
    }
    EXPECT_TRUE(cheered);
    EXPECT_TRUE(burstSeen);  // the gold burst, with the fanfare
    EXPECT_TRUE(flew);
    EXPECT_EQ(gm->rewardedCoins, 6);
    EXPECT_FALSE(player->eye1->activeSelf());  // the lost pose stays away though the game failed
    bool plusTwo = false;
    // Which label the coins get depends on the turns taken before, so every label is searched.
    for (size_t i = 0; i < fx->popups.size(); ++i) plusTwo = plusTwo || shown(i) == "+2";
    EXPECT_TRUE(plusTwo);
}

}  // namespace
