// Tests of UI navigation: neighbours, repeating moves, renamed axes, submit, cancel, screens atop.
#include "ui_fixture.h"

using namespace eng;

namespace {

// Three buttons in a column and one to the right of the middle one.
struct Navigation : UiTest {
    Button *top = nullptr, *middle = nullptr, *bottom = nullptr, *side = nullptr;
    // In the order of creation, so clicks[1] belongs to the middle button.
    int clicks[4] = {};
    void SetUp() override {
        UiTest::SetUp();
        top = button("top", {0, 300}, &clicks[0]);
        middle = button("middle", {0, 0}, &clicks[1]);
        bottom = button("bottom", {0, -300}, &clicks[2]);
        // Raised by 40, so finding it to the right of the middle button cannot depend on equal
        // heights.
        side = button("side", {400, 40}, &clicks[3]);
        events->setSelected(middle);
        frame();
    }
};

TEST_F(Navigation, NeighboursComeFromTheLayoutOrAreSetExplicitly) {
    EXPECT_EQ(middle->neighbour(MoveDirection::Up), top);
    EXPECT_EQ(middle->neighbour(MoveDirection::Down), bottom);
    EXPECT_EQ(middle->neighbour(MoveDirection::Right), side);
    EXPECT_EQ(middle->neighbour(MoveDirection::Left), nullptr);
    EXPECT_EQ(top->neighbour(MoveDirection::Up), nullptr);
    top->interactable = false;  // unusable buttons are passed over
    EXPECT_EQ(bottom->neighbour(MoveDirection::Up), middle);
    // An explicit link wins over the layout, even when it points the opposite way on the screen.
    middle->navUp = bottom;
    EXPECT_EQ(middle->neighbour(MoveDirection::Up), bottom);
}

TEST_F(Navigation, KeysMoveTheSelectionAndTheSelectedButtonKnowsIt) {
    tapKey(Key::Up);
    EXPECT_EQ(events->selected(), top);
    EXPECT_TRUE(top->selected());
    EXPECT_FALSE(middle->selected());
    // Each tap runs one frame with the key down and one with it up, so these are two separate
    // moves, top to middle to bottom, and not a repeat.
    tapKey(Key::Down);
    tapKey(Key::Down);
    EXPECT_EQ(events->selected(), bottom);
}

TEST_F(Navigation, AHeldMoveRepeatsAfterTheDelay) {
    events->setSelected(top);
    input.keyDown(Key::Down);
    frame();
    EXPECT_EQ(events->selected(), middle);  // at once
    // Eight frames after the first move is 8/30 = 0.27 s, still inside the delay. The next three
    // make 11/30 = 0.37 s, so the repeat has come.
    frame(8);                               // 0.3 s have not passed
    EXPECT_EQ(events->selected(), middle);
    frame(3);
    EXPECT_EQ(events->selected(), bottom);
}

TEST_F(Navigation, RenamedAxesDecideWhatNavigates) {
    // The up arrow still drives "Vertical", but the module no longer reads that axis. "Switch
    // Vertical" has only dpad buttons, so the key does nothing and the pad moves the selection.
    module->verticalAxis = "Switch Vertical";
    tapKey(Key::Up);
    EXPECT_EQ(events->selected(), middle);
    input.controllerButton(PadButton::DpadUp, true);
    frame();
    EXPECT_EQ(events->selected(), top);
}

TEST_F(Navigation, SubmitClicksTheSelectedButtonAndCancelCallsTheHandler) {
    int cancels = 0;
    events->onCancel.add([&] { ++cancels; });
    tapKey(Key::Return);
    tapKey(Key::Escape);
    EXPECT_EQ(clicks[1], 1);
    EXPECT_EQ(cancels, 1);
    middle->interactable = false;
    tapKey(Key::Return);
    EXPECT_EQ(clicks[1], 1);
    // Points submit at the axis that Escape drives, so the key that cancelled before now clicks.
    module->submitButton = "Cancel";
    middle->interactable = true;
    tapKey(Key::Escape);
    EXPECT_EQ(clicks[1], 2);
}

TEST_F(Navigation, AScreenOnTopTakesTheInputWhileItLives) {
    engine.registry().add(1, "popup", nullptr);
    // Additive loading keeps the first screen and its event system alive beneath the popup.
    Scene* popup = engine.loadSceneNow(1, LoadMode::Additive);
    GameObject* es = popup->create("EventSystem");
    auto* popupEvents = es->addComponent<EventSystem>();
    es->addComponent<InputModule>();
    EXPECT_EQ(EventSystem::current(engine), popupEvents);
    // The lower event system keeps its selection, but a button counts as selected only through the
    // current one. That is why Return clicks the middle button again once the popup's system is
    // gone, with no new selection made.
    EXPECT_FALSE(middle->selected());
    tapKey(Key::Return);
    EXPECT_EQ(clicks[1], 0);

    es->destroy();
    frame();
    EXPECT_EQ(EventSystem::current(engine), events);
    tapKey(Key::Return);
    EXPECT_EQ(clicks[1], 1);
}

}  // namespace
