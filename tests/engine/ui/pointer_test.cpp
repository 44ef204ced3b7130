// Tests of the pointer on widgets: clicks on the topmost button, shielding images, sliders, fields.
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "ui_fixture.h"

using namespace eng;

namespace {

using Pointer = UiTest;

// The buttons are 200 wide, so "below" covers x -100 to 100 and "above" covers -50 to 150. The
// first tap goes down at 10 and up at 20, two points on the same button, which still makes one
// click.
TEST_F(Pointer, PressAndReleaseOnTheTopmostButtonClicksItOnce) {
    int below = 0, above = 0, child = 0;
    button("below", {0, 0}, &below);
    Button* overlapping = button("above", {50, 0}, &above);  // a later sibling: on top
    // The position counts from the parent's centre, so the child sits at canvas (50, 0) and covers
    // x 40 to 60. That leaves the first tap outside it and puts the second on it.
    button("child", {0, 0}, &child, &overlapping->gameObject())->gameObject().layout().size = {20,
                                                                                               20};
    tapPointer(screen({10, 0}), screen({20, 10}));
    EXPECT_EQ(std::vector<int>({below, above, child}), std::vector<int>({0, 1, 0}));
    tapPointer(screen({50, 0}), screen({50, 0}));  // the deeper child
    EXPECT_EQ(std::vector<int>({below, above, child}), std::vector<int>({0, 1, 1}));
    tapPointer(screen({-90, 0}), screen({-90, 0}));  // only the first one reaches here
    EXPECT_EQ(std::vector<int>({below, above, child}), std::vector<int>({1, 1, 1}));
}

TEST_F(Pointer, PressOnOneButtonAndReleaseOnAnotherClicksNone) {
    int left = 0, right = 0, released = 0;
    Button* a = button("left", {-300, 0}, &left);
    button("right", {300, 0}, &right);
    a->onRelease.add([&] { ++released; });
    input.pointerDown(screen({-300, 0}));
    frame();
    EXPECT_TRUE(a->pressed());
    input.pointerMove(screen({300, 0}));
    // The release goes to the button that took the press, although the pointer is over the other
    // one by then. Its onRelease fires without a click, so code that acts while a button is held
    // still learns that the hold has ended.
    input.pointerUp(screen({300, 0}));
    frame();
    EXPECT_EQ(left + right, 0);
    EXPECT_FALSE(a->pressed());
    EXPECT_EQ(released, 1);
}

TEST_F(Pointer, OnlyActiveInteractableButtonsUnderThePointerTakePresses) {
    int hidden = 0, locked = 0;
    button("hidden", {0, 0}, &hidden)->gameObject().setActive(false);
    Button* l = button("locked", {0, 300}, &locked);
    l->interactable = false;
    tapPointer(screen({0, 0}), screen({0, 0}));
    tapPointer(screen({0, 300}), screen({0, 300}));
    // The locked button reaches from y 250 to 350, so 360 misses it by 10.
    tapPointer(screen({0, 360}), screen({0, 360}));  // just outside
    EXPECT_EQ(hidden + locked, 0);
    EXPECT_FALSE(l->pressed());
}

TEST_F(Pointer, AnImageInFrontShieldsTheButtonsBehindIt) {
    int clicks = 0;
    Button* b = button("play", {0, 0}, &clicks);
    // An image is a raycast target by default. This one covers the button's centre but is its
    // child, so a press on it must still reach the button.
    Image* label = scene->create("icon", &b->gameObject())->addComponent<Image>();
    GameObject* veil = scene->create("veil", canvas);
    // Anchors at opposite corners with size 0 stretch the veil over the whole canvas. It is a
    // later sibling of the button and not its child, so it lies in front and takes the press.
    veil->layout() = {
        .anchorMin = {0, 0}, .anchorMax = {1, 1}, .anchoredPosition = {}, .size = {0, 0}};
    Image* shade = veil->addComponent<Image>();
    tapPointer(screen({0, 0}), screen({0, 0}));
    EXPECT_EQ(clicks, 0);
    shade->raycastTarget = false;
    tapPointer(screen({0, 0}), screen({0, 0}));
    EXPECT_EQ(clicks, 1);  // through the veil and the button's own icon
    EXPECT_TRUE(label->raycastTarget);
}

// Both events arrive before a single frame runs. Looking only at the pointer's state once per
// frame would find it up and lose the click.
TEST_F(Pointer, ATapBetweenFramesStillClicks) {
    int clicks = 0;
    button("play", {0, 0}, &clicks);
    input.pointerDown(screen({0, 0}));
    input.pointerUp(screen({0, 0}));
    frame();
    EXPECT_EQ(clicks, 1);
}

TEST_F(Pointer, DraggingASliderFollowsThePointer) {
    GameObject* o = scene->create("volume", canvas);
    o->layout() = {.anchoredPosition = {}, .size = {400, 40}};  // x 340..740 on the screen
    auto* s = o->addComponent<Slider>();
    s->setRange(0, 10);
    std::vector<float> heard;
    s->onValueChanged.add([&](float v) { heard.push_back(v); });
    // Canvas x -100 is screen x 440, so the value is (440 - 340) / 400 * 10 = 2.5.
    input.pointerDown(screen({-100, 0}));
    frame();
    // The slider holds on to the drag although the pointer has left it, and x 1540 is clamped to
    // the end of the range, 10. The release there must not report the same value again.
    input.pointerMove(screen({1000, 300}));  // past the end, and off the slider
    frame();
    input.pointerUp(screen({1000, 300}));
    frame();
    EXPECT_EQ(heard, (std::vector<float>{2.5f, 10}));
}

TEST_F(Pointer, APressFocusesAFieldThatThenTakesTypingUntilReturn) {
    GameObject* o = scene->create("name", canvas);
    o->layout() = {.anchoredPosition = {}, .size = {600, 100}};
    auto* field = o->addComponent<InputField>();
    field->characterLimit = 4;
    std::vector<std::string> ended;
    field->onEndEdit.add([&](const std::string& t) { ended.push_back(t); });
    int clicks = 0;
    // A button is selected before the field takes the focus, so a Return that got past the field
    // could show up as a click.
    events->setSelected(button("play", {0, -400}, &clicks));
    tapPointer(screen({0, 0}), screen({0, 0}));
    ASSERT_TRUE(field->focused());
    // The limit counts letters, not bytes: these four take eight bytes in UTF-8. Backspace must
    // likewise remove one whole letter, which makes room for the "a".
    input.textEntered("سمير");
    input.textEntered("!");  // past the limit of four letters
    tapKey(Key::Backspace);
    input.textEntered("a");
    tapKey(Key::Return);  // ends the edit, and clicks nothing
    EXPECT_FALSE(field->focused());
    EXPECT_EQ(field->text(), "سميa");
    // The edit ends once and hands over the final text, not one call for each change.
    EXPECT_EQ(ended, (std::vector<std::string>{"سميa"}));
    EXPECT_EQ(clicks, 0);
}

}  // namespace
