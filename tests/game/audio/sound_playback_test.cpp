// Named sounds and the pool: which source plays, what is dropped, the sound switch.
#include <functional>

#include "engine/core/log.h"
#include "game/audio/sound.h"
#include "sound_pool.h"

namespace game::testing {
namespace {

// Drives the two-source pool through both entry points, PlayClip with a name and PlayCertainClip
// with a record, and reads the outcome from the sources themselves. A play takes the first active
// idle source and gives it the record's clip, pitch and volume; with none free it is dropped, not
// queued. Time moves only through frames(), and a one-second clip holds its source for 30 frames,
// so the tests wait 31 to see it free again.
TEST_F(SoundPool, SoundsTakeTheFirstFreeSourceAndAreDroppedWhenNoneIsFree) {
    const Sound record{"", &chime, 1.2f, 0.5f};
    pool->PlayCertainClip(record);
    EXPECT_TRUE(source(0).isPlaying());
    EXPECT_EQ(source(0).clip, &chime);
    EXPECT_FLOAT_EQ(source(0).pitch, 1.2f);
    EXPECT_FLOAT_EQ(source(0).volume, 0.5f);
    EXPECT_FALSE(source(1).isPlaying());

    frames(15);
    named->PlayClip("Cash Register");  // both entry points share the pool
    ASSERT_TRUE(source(1).isPlaying());

    named->PlayClip("Item Clicked");  // every source is busy
    pool->PlayCertainClip({"", &thud, 2, 1});
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_TRUE(source(i).isPlaying()) << i;
        EXPECT_EQ(source(i).clip, &chime) << i;
    }
    EXPECT_FLOAT_EQ(source(0).pitch, 1.2f);

    frames(16);  // the first chime has ended, the second still plays
    // The first chime is now 15 + 16 = 31 frames old and the second only 16. Had the dropped plays
    // been queued, source 0 would be busy again here.
    ASSERT_FALSE(source(0).isPlaying());
    ASSERT_TRUE(source(1).isPlaying());
    named->PlayClip("Item Clicked");
    EXPECT_EQ(source(0).clip, &thud);
    EXPECT_TRUE(source(0).isPlaying());
    EXPECT_EQ(source(1).clip, &chime);
}

TEST_F(SoundPool, ASourceSwitchedOffIsNotPartOfThePool) {
    source(0).gameObject().setActive(false);
    named->PlayClip("Cash Register");
    EXPECT_FALSE(source(0).isPlaying());
    // A null clip shows that the inactive source was passed over entirely, not assigned a clip
    // that then failed to start.
    EXPECT_EQ(source(0).clip, nullptr);
    EXPECT_TRUE(source(1).isPlaying());
}

TEST_F(SoundPool, TheFirstRecordOfANamePlays) {
    named->sounds = {{"Item Clicked", &thud, 1, 1}, {"Cash Register", &chime, 1.5f, 1},
                     {"Cash Register", &thud, 0.5f, 1}};
    named->PlayClip("Cash Register");
    EXPECT_EQ(source(0).clip, &chime);
    EXPECT_FLOAT_EQ(source(0).pitch, 1.5f);
    EXPECT_FALSE(source(1).isPlaying());
}

TEST_F(SoundPool, AnUnknownNamePlaysNothingAndReportsNothing) {
    eng::LogCapture log;
    // Lookup is exact: a different case, a trailing space or an empty name matches nothing in the
    // table.
    for (const char* name : {"Coin", "cash register", "Cash Register ", ""})
        named->PlayClip(name);
    EXPECT_FALSE(source(0).isPlaying());
    EXPECT_FALSE(source(1).isPlaying());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(SoundPool, WithSoundOffNeitherEntryPointTouchesASource) {
    gm->sound = false;
    // Pitch 2 and volume 0.3 differ from the untouched source's 1 and 1, so a write made before
    // the switch is checked would show.
    const Sound record{"", &chime, 2, 0.3f};
    const std::function<void()> entryPoints[] = {
        [&] { named->PlayClip("Cash Register"); },
        [&] { pool->PlayCertainClip(record); },
    };
    for (const auto& play : entryPoints) {
        play();
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_FALSE(source(i).isPlaying());
            EXPECT_EQ(source(i).clip, nullptr);
            EXPECT_FLOAT_EQ(source(i).pitch, 1);
            EXPECT_FLOAT_EQ(source(i).volume, 1);
        }
    }
}

TEST_F(SoundPool, TurningSoundOffLetsPlayingSoundsFinish) {
    named->PlayClip("Cash Register");
    gm->sound = false;
    frames(10);
    EXPECT_TRUE(source(0).isPlaying());
}

TEST_F(SoundPool, ACallersPitchAndVolumeStayInTheRecordForLaterPlays) {
    Sound countdown{"", &thud, 1, 1};
    countdown.pitch = 1.3f;
    pool->PlayCertainClip(countdown);
    // The second play fills the other source, so both carry the countdown's values before the
    // chime takes them over.
    pool->PlayCertainClip(countdown);
    named->sounds[0].volume *= 0.25f;
    frames(31);  // both sources free again
    named->PlayClip("Cash Register");
    named->PlayClip("Cash Register");
    EXPECT_FLOAT_EQ(countdown.pitch, 1.3f);
    EXPECT_FLOAT_EQ(named->sounds[0].volume, 0.25f);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(source(i).clip, &chime);
        EXPECT_FLOAT_EQ(source(i).volume, 0.25f);
    }
    // The countdown's pitch survived its own plays: the next one carries it too.
    frames(31);
    pool->PlayCertainClip(countdown);
    EXPECT_FLOAT_EQ(source(0).pitch, 1.3f);
}

TEST_F(SoundPool, ASecondPoolDestroysItselfAndTheFirstKeepsPlaying) {
    makePool("more sounds");
    EXPECT_EQ(SoundManager::instance.get(), pool);
    frames(1);
    EXPECT_EQ(engine.find("more sounds"), nullptr);
    named->PlayClip("Cash Register");
    EXPECT_TRUE(source(0).isPlaying());
}

TEST_F(SoundPool, WithoutTheCentralStateNothingPlaysAndThatIsReportedOnce) {
    gm->gameObject().destroy();
    frames(1);
    // Capturing starts after the destruction, so only the three plays can add lines. They use both
    // entry points, which therefore share one report.
    eng::LogCapture log;
    named->PlayClip("Cash Register");
    pool->PlayCertainClip({"", &thud, 1, 1});
    named->PlayClip("Item Clicked");
    EXPECT_FALSE(source(0).isPlaying());
    EXPECT_FALSE(source(1).isPlaying());
    EXPECT_EQ(log.count(eng::LogLevel::Warning), 1);
}

}  // namespace
}  // namespace game::testing
