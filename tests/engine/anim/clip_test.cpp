// Tests of clip playback: events fired once in order, keys interpolated, missing targets skipped.
#include <gmock/gmock.h>

#include "anim_fixture.h"

using namespace eng;

namespace animtest {
namespace {

using ClipPlayback = AnimTest;

// Passed to Hit as plain ids 0 to 2, which keeps them apart from Probe::kOpened, 100.
enum Mark { kStart, kMiddle, kEnd };

// Events at the start, the middle and the end of a one-second clip, counted over frames of
// equal length from the moment the clip starts.
TEST_F(ClipPlayback, EachEventFiresOnceEachTimePlaybackPassesIt) {
    struct Case {
        const char* what;
        bool loop;
        double dt;
        int frames;
        // How often each mark must have fired after all the frames of the case.
        int start, middle, end;
    };
    // A loop that lands on its wrap fires the end and the next start together, hence 2, 1, 1 after
    // four frames of 0.25 s. Ten steps of 0.3 s make three passes: starts at 0, 1, 2 and 3,
    // middles at 0.5, 1.5 and 2.5, ends at 1, 2 and 3. Steps of 0.3 and 1/30 are not exact in
    // binary, so a mark must count even when the sum falls a rounding error short of it.
    const Case cases[] = {
        {"first frame", false, 0.25, 1, 1, 0, 0},
        {"lands exactly on the middle", false, 0.25, 2, 1, 1, 0},
        {"one frame after landing", false, 0.25, 3, 1, 1, 0},
        {"lands exactly on the end, then holds", false, 0.25, 12, 1, 1, 1},
        {"steps over the marks", false, 0.3, 12, 1, 1, 1},
        {"a frame short of the end", false, 1.0 / 30, 29, 1, 1, 0},
        {"at 30 fps to the end", false, 1.0 / 30, 60, 1, 1, 1},
        {"one long frame", false, 5, 2, 1, 1, 1},
        {"loop lands on the wrap", true, 0.25, 4, 2, 1, 1},
        {"loop, one and a half passes", true, 0.25, 6, 2, 2, 1},
        {"loop, two passes", true, 0.25, 8, 3, 2, 2},
        {"loop, uneven steps to three passes", true, 0.3, 10, 4, 3, 3},
        {"loop, one pass at 30 fps", true, 1.0 / 30, 30, 2, 1, 1},
        {"loop, several passes in one frame", true, 2.5, 1, 3, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> hits;
        AnimationClip clip(1, c.loop);
        clip.addEvent(1, &Probe::Hit, kEnd, "end");  // out of order on purpose
        clip.addEvent(0, &Probe::Hit, kStart, "start");
        clip.addEvent(0.5, &Probe::Hit, kMiddle, "middle");
        animated("marks", std::move(clip), &hits);
        frames(c.frames, c.dt);
        EXPECT_EQ(count(hits, kStart), c.start);
        EXPECT_EQ(count(hits, kMiddle), c.middle);
        EXPECT_EQ(count(hits, kEnd), c.end);
        // The object just made is the last root. Its probe points at `hits`, which ends with this
        // pass of the loop, so it must not play on into the next case. destroy() only marks it;
        // the frame of zero length then frees it without moving time on.
        scene->roots().back()->destroy();
        engine.frame(0);
    }
}

// The events are added as 0.6, 0.2, 0.4 and all fall within one long frame, so the journal's order
// can come only from their times: Open at 0.2, -3 at 0.4, 25 at 0.6.
TEST_F(ClipPlayback, EventsFireInTimeOrderWithTheirArguments) {
    AnimationClip clip(1);
    clip.addEvent(0.6, &Probe::Hit, 25);
    clip.addEvent(0.2, &Probe::Open);
    clip.addEvent(0.4, &Probe::Hit, -3);
    animated("counter", std::move(clip));
    frames(1, 1.0);  // all in one frame
    EXPECT_EQ(journal, (std::vector<int>{Probe::kOpened, -3, 25}));
}

TEST_F(ClipPlayback, AMissingHandlerIsReportedAndPlaybackGoesOn) {
    LogCapture log;
    AnimationClip clip(1, true);
    clip.addEvent(0.25, &Absent::Go);  // unnamed: known by its class and time
    clip.addEvent(0.5, &Absent::Go, "Vanish");
    clip.addEvent(0.75, &Probe::Hit, 1);
    animated("fruit", std::move(clip));
    // Eight frames of 0.25 s are two passes. Two events lack their handler, which makes 2 x 2 = 4
    // warnings, while the probe's event later in the same clip still fires in both passes.
    frames(8, 0.25);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Absent@0.25"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "\"Vanish\" on \"fruit\""));
    EXPECT_EQ(log.count(LogLevel::Warning), 4);  // each time, two passes
    EXPECT_EQ(count(journal, 1), 2);
}

// Tracks name their target by its path below the animated object: none for the object itself,
// "panel" for a child, "panel/badge" for a grandchild. Positions, scales and colours blend between
// keys, whereas active is a switch that holds from one key to the next.
TEST_F(ClipPlayback, KeysInterpolateAndSwitchActiveAsPlaybackPassesThem) {
    AnimationClip clip(1);
    clip.track()
        .position(0, {0, 0})
        .position(1, {2, -4})
        .scale(0, {1, 1})
        .scale(1, {3, 3})
        .color(0, {1, 0, 0, 1})
        .color(1, {0, 0, 1, 1});
    clip.track("panel").anchoredPosition(0, {10, 0}).anchoredPosition(0.5, {20, 40});
    clip.track("panel").alpha(0, 1).alpha(1, 0);
    clip.track("panel/badge").active(0.5, false).active(0.75, true);

    GameObject* root = scene->create("card");
    // A start away from the first key, so that the check after play() proves the key at 0 was
    // written.
    root->transform().localPosition = {9, 9};
    auto* rootTint = root->addComponent<Swatch>();
    GameObject* panel = scene->create("panel", root);
    auto* panelTint = panel->addComponent<Swatch>();
    panelTint->tint = {0.2f, 0.4f, 0.6f, 1};
    GameObject* badge = scene->create("badge", panel);
    auto* animator = root->addComponent<Animator>();
    animator->addState("main", std::move(clip));

    animator->play("main");  // the keys at 0 apply at once
    EXPECT_EQ(root->transform().localPosition, Vec2(0, 0));
    EXPECT_EQ(panel->layout().anchoredPosition, Vec2(10, 0));
    EXPECT_EQ(rootTint->tint, (Color{1, 0, 0, 1}));

    auto near = [](Vec2 a, Vec2 b) { return (a - b).length() < 1e-5f; };
    frames(1, 0.25);
    // A quarter of the way from (0, 0) to (2, -4) is (0.5, -1), and the scale is 1 + 0.25 x 2 =
    // 1.5. The panel's last position key is at 0.5, so it is already half way, at (15, 20).
    EXPECT_TRUE(near(root->transform().localPosition, {0.5f, -1}));
    EXPECT_TRUE(near(root->transform().localScale, {1.5f, 1.5f}));
    EXPECT_TRUE(near(panel->layout().anchoredPosition, {15, 20}));
    EXPECT_NEAR(rootTint->tint.r, 0.75f, 1e-5f);
    EXPECT_NEAR(rootTint->tint.b, 0.25f, 1e-5f);
    // Alpha alone keeps the colour it finds.
    EXPECT_NEAR(panelTint->tint.a, 0.75f, 1e-5f);
    EXPECT_FLOAT_EQ(panelTint->tint.g, 0.4f);
    // The first active key is at 0.5; before it the clip leaves the badge as it was.
    EXPECT_TRUE(badge->activeSelf());

    frames(1, 0.25);
    EXPECT_FALSE(badge->activeSelf());
    frames(1, 0.25);
    EXPECT_TRUE(badge->activeSelf());
    EXPECT_TRUE(near(panel->layout().anchoredPosition, {20, 40}));  // past its last key
    // This runs to 1.25 s, past the end of a clip that does not loop, and the last keys hold.
    frames(2, 0.25);
    EXPECT_TRUE(near(root->transform().localPosition, {2, -4}));
}

TEST_F(ClipPlayback, AFinishedClipLeavesItsLastPoseAndLetsGo) {
    AnimationClip clip(0.5);
    clip.track().position(0, {0, 0}).position(0.5, {1, 1});
    clip.track("glow").active(0, true);
    Animator* animator = animated("pop", std::move(clip));
    GameObject& pop = animator->gameObject();
    GameObject* glow = scene->create("glow", &pop);
    // 0.75 s is past the 0.5 s clip, so the final pose has been written and the clip is over.
    frames(3, 0.25);
    EXPECT_EQ(pop.transform().localPosition, Vec2(1, 1));
    // Game code takes over once the clip has ended.
    pop.transform().localPosition = {5, 5};
    glow->setActive(false);
    // A clip that went on holding its pose would put the position back to (1, 1) and switch the
    // glow on again during these frames.
    frames(3, 0.25);
    EXPECT_EQ(pop.transform().localPosition, Vec2(5, 5));
    EXPECT_FALSE(glow->activeSelf());
}

// Two kinds of key have nothing to act on: those for a child that does not exist, and a colour on
// an object with no Tintable component. The position keys share a track with that colour and must
// still play, reaching x = 4 after two frames of 0.5 s.
TEST_F(ClipPlayback, KeysOfAMissingChildOrATargetWithoutColourAreSkipped) {
    AnimationClip clip(1);
    clip.track("nowhere").position(0, {1, 1}).active(0.5, false);
    clip.track().color(0, {0, 1, 0, 1}).position(0, {0, 0}).position(1, {4, 0});
    Animator* animator = animated("plain", std::move(clip));
    frames(2, 0.5);
    EXPECT_EQ(animator->gameObject().transform().localPosition, Vec2(4, 0));
}

}  // namespace
}  // namespace animtest
