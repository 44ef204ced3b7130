// Tests of the driver's `anim` command, which fires an animation event by hand.
#include <gmock/gmock.h>

#include "anim_fixture.h"

using namespace eng;
using ::testing::HasSubstr;

namespace animtest {
namespace {

// The script driver's `anim TARGET EVENT [INT]`.
struct FireEvent : AnimTest {
    GameObject* title = nullptr;
    GameObject* logo = nullptr;

    // The base set-up comes first, since everything below it builds on its scene. The title ends
    // up with two states, of which only the one with the intro clip plays, and a child with no
    // animator of its own.
    void SetUp() override {
        AnimTest::SetUp();
        AnimationClip intro(2);
        intro.addEvent(1, &Probe::Open, "OpenMenu");
        intro.addEvent(1.5, &Probe::Hit, 25, "Credit");
        AnimationClip outro(1);  // not playing, but its events count too
        outro.addEvent(0.5, &Absent::Go, "Vanish");
        Animator* animator = animated("title", std::move(intro));
        animator->addState("outro", std::move(outro));
        title = &animator->gameObject();
        logo = scene->create("logo", title);
        // Has no parent and no animator, so a search from here finds none.
        scene->create("lonely");
    }
};

TEST_F(FireEvent, CallsTheHandlerAsIfTheEventHadFired) {
    EXPECT_EQ(fireAnimationEvent(*logo, "OpenMenu", std::nullopt), "");  // from a child
    EXPECT_EQ(fireAnimationEvent(*title, "Credit", 7), "");
    // With no number given, the 25 stored with the event is passed on, where the line before
    // replaced it by 7.
    EXPECT_EQ(fireAnimationEvent(*title, "Credit", std::nullopt), "");  // the clip's own argument
    EXPECT_EQ(journal, (std::vector<int>{Probe::kOpened, 7, 25}));
}

TEST_F(FireEvent, SaysWhatWentWrong) {
    struct Case {
        const char* target;
        const char* event;
        std::optional<int> arg;
        const char* error;
    };
    // In the second case the target is the logo but the message names the title, whose animator
    // was found from the child. The last case finds its event in the outro clip and fails later,
    // for want of an Absent component.
    const Case cases[] = {
        {"lonely", "OpenMenu", std::nullopt, "no animator on lonely"},
        {"title/logo", "Close", std::nullopt, "no event Close on title's animator"},
        {"title", "OpenMenu", 3, "event OpenMenu takes no argument"},
        {"title", "Vanish", std::nullopt, "Absent on title"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target + std::string(" ") + c.event);
        GameObject* target = engine.find(c.target);
        ASSERT_NE(target, nullptr);
        EXPECT_THAT(fireAnimationEvent(*target, c.event, c.arg), HasSubstr(c.error));
    }
    // None of the four failures may have reached a handler.
    EXPECT_TRUE(journal.empty());
}

}  // namespace
}  // namespace animtest
