// Tests of the input system: axes from keys, buttons and sticks, edges, taps, touches, typing.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/input/input.h"

using namespace eng;

namespace {

constexpr double kFrame = 1.0 / 30.0;

// Two entries share the name "Horizontal": reading that axis combines its keys with the stick. The
// other entries cover an inverted stick, a single button, a button pair, and an axis fed by both
// keys and a button.
AxisTable table() {
    return {
        {.name = "Horizontal",
         .negativeKeys = {Key::Left, Key::A},
         .positiveKeys = {Key::Right, Key::D}},
        {.name = "Horizontal", .stick = PadAxis::LeftX, .deadZone = 0.2f},
        {.name = "PS4 Vertical", .stick = PadAxis::LeftY, .deadZone = 0.2f, .invert = true},
        {.name = "PS4 L1", .positiveButtons = {PadButton::LeftShoulder}},
        {.name = "Switch Horizontal",
         .negativeButtons = {PadButton::DpadLeft},
         .positiveButtons = {PadButton::DpadRight}},
        {.name = "Submit",
         .positiveKeys = {Key::Return, Key::Space},
         .positiveButtons = {PadButton::A}},
    };
}

struct InputTest : ::testing::Test {
    Engine engine;
    // Declared after the engine because it is built from it. Members are destroyed in reverse
    // order, so the input goes first.
    Input input{engine, table()};
    void frame() { engine.frame(kFrame); }
};

// Each case feeds a few events and reads one axis after the next frame begins.
struct AxisCase {
    const char* label;
    std::vector<Key> keys;
    std::vector<PadButton> buttons;
    // Raw stick positions from -1 to 1, before the dead zone and inversion are applied; 0 is
    // centred.
    float leftX = 0, leftY = 0;
    const char* axis;
    float expected;
};

TEST_F(InputTest, AxesReadTheirKeysButtonsAndSticks) {
    // Past the dead zone the rest of the travel is stretched to the full range: 0.6 gives (0.6 -
    // 0.2) / (1 - 0.2) = 0.5, and -0.5 on the inverted axis. Opposite keys add up to 0. Between
    // sources the larger magnitude wins, so a key at 1 beats a stick at -0.5.
    const AxisCase cases[] = {
        {"nothing held", {}, {}, 0, 0, "Horizontal", 0},
        {"negative key", {Key::Left}, {}, 0, 0, "Horizontal", -1},
        {"second positive key", {Key::D}, {}, 0, 0, "Horizontal", 1},
        {"both directions cancel", {Key::Left, Key::Right}, {}, 0, 0, "Horizontal", 0},
        {"stick inside the dead zone", {}, {}, 0.15f, 0, "Horizontal", 0},
        {"stick past the dead zone is rescaled", {}, {}, 0.6f, 0, "Horizontal", 0.5f},
        {"stick all the way", {}, {}, -1, 0, "Horizontal", -1},
        {"key beats a weaker stick", {Key::Right}, {}, -0.6f, 0, "Horizontal", 1},
        {"stick pushed down reads negative once inverted",
         {},
         {},
         0.0f,
         0.6f,
         "PS4 Vertical",
         -0.5f},
        {"inverted stick", {}, {}, 0, -1, "PS4 Vertical", 1},
        {"controller button", {}, {PadButton::LeftShoulder}, 0, 0, "PS4 L1", 1},
        {"dpad pair", {}, {PadButton::DpadLeft}, 0, 0, "Switch Horizontal", -1},
        {"keys of another axis do nothing", {Key::Left}, {}, 0, 0, "Switch Horizontal", 0},
    };
    for (const AxisCase& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh engine and input for each case, so that keys held in one do not leak into the
        // next.
        Engine e;
        Input in(e, table());
        for (Key k : c.keys) in.keyDown(k);
        for (PadButton b : c.buttons) in.controllerButton(b, true);
        // Both sticks are set in every case, so a case without stick values reads a centred stick.
        in.controllerAxis(PadAxis::LeftX, c.leftX);
        in.controllerAxis(PadAxis::LeftY, c.leftY);
        e.frame(kFrame);
        EXPECT_FLOAT_EQ(in.getAxis(c.axis), c.expected);
    }
}

TEST_F(InputTest, KeyEdgesLastExactlyTheFrameAfterTheEvent) {
    // Keys can be given by name or by enum value; both refer to the same key, as the checks below
    // rely on.
    input.keyDown("left");
    EXPECT_FALSE(input.getKeyDown(Key::Left));  // not before the frame begins
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::Left));
    EXPECT_TRUE(input.getKey(Key::Left));
    // No event arrived in between, so the edge ends while the key still counts as held.
    frame();
    EXPECT_FALSE(input.getKeyDown(Key::Left));
    EXPECT_TRUE(input.getKey(Key::Left));
    input.keyUp("left");
    frame();
    EXPECT_TRUE(input.getKeyUp(Key::Left));
    EXPECT_FALSE(input.getKey(Key::Left));
    frame();
    EXPECT_FALSE(input.getKeyUp(Key::Left));
}

TEST_F(InputTest, ATapBetweenTwoFramesStillPressesForOneFrame) {
    // Both events arrive before the frame begins, so the key is up at either end. Comparing held
    // states from frame to frame would miss the press; it has to be remembered from the event
    // itself.
    input.keyDown(Key::Return);
    input.keyUp(Key::Return);
    frame();
    EXPECT_TRUE(input.getKeyDown(Key::Return));
    EXPECT_TRUE(input.getButtonDown("Submit"));
    frame();
    EXPECT_FALSE(input.getButton("Submit"));
    EXPECT_FALSE(input.getButtonDown("Submit"));
}

TEST_F(InputTest, ButtonsGoDownOnceWhileHeld) {
    // The name "a" is the controller button listed under "Submit", so the press is read through
    // the axis name.
    input.controllerButton("a", true);
    frame();
    EXPECT_TRUE(input.getButtonDown("Submit"));
    frame();
    EXPECT_TRUE(input.getButton("Submit"));
    EXPECT_FALSE(input.getButtonDown("Submit"));
    input.controllerButton("a", false);
    frame();
    EXPECT_TRUE(input.getButtonUp("Submit"));
}

TEST_F(InputTest, UnknownNamesAreRefusedOrWarnedOnce) {
    EXPECT_FALSE(input.keyDown("hyper"));
    EXPECT_FALSE(input.controllerButton("triangle", true));
    // Stick names are matched regardless of case: "lefty" is found although the enum spells it
    // LeftY.
    EXPECT_TRUE(input.controllerAxis("lefty", 0.5f));
    // Starts after the refused names above, so the count covers the axis lookups alone.
    LogCapture log;
    EXPECT_EQ(input.getAxis("Jump"), 0);
    EXPECT_FALSE(input.getButtonDown("Jump"));
    EXPECT_EQ(input.getAxis("Jump"), 0);
    EXPECT_EQ(input.getAxis("Fire"), 0);
    // "Jump" is asked for three times, once as a button, and "Fire" once. One warning per name
    // makes 2.
    EXPECT_EQ(log.count(LogLevel::Warning), 2);
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Jump"));
}

TEST_F(InputTest, AnOverrideIsOneMoreSourceUntilSetBack) {
    input.setAxisOverride("Horizontal", 0.7f);
    frame();
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), 0.7f);
    // An override also presses the axis as a button, with the edge appearing in the frame after it
    // was set.
    EXPECT_TRUE(input.getButtonDown("Horizontal"));
    input.keyDown(Key::Left);
    // Read without a new frame: axis values follow the held keys at once, whereas edges wait for
    // the next frame.
    EXPECT_FLOAT_EQ(input.getAxis("Horizontal"), -1);  // the larger magnitude wins
    input.setAxisOverride("Horizontal", 0);
    input.keyUp(Key::Left);
    EXPECT_EQ(input.getAxis("Horizontal"), 0);

    LogCapture log;  // a script may drive an axis the table lacks
    input.setAxisOverride("Boost", 1);
    // Needed for the button edge. Setting the override is enough to make the name known, so
    // reading it does not warn.
    frame();
    EXPECT_TRUE(input.getButtonDown("Boost"));
    EXPECT_EQ(log.count(LogLevel::Warning), 0);
}

TEST_F(InputTest, TheFirstFingerOwnsThePointer) {
    input.pointerDown({100, 200}, 3);
    input.pointerDown({900, 900}, 4);  // a second finger
    // Ignored, since finger 3 went down first and still holds the pointer.
    input.pointerMove({950, 950}, 4);
    frame();
    EXPECT_TRUE(input.getPointerDown());
    EXPECT_EQ(input.pointerPosition(), (Vec2{100, 200}));
    input.pointerUp({900, 900}, 4);
    // Lifting the second finger does not release the pointer; that takes finger 3.
    EXPECT_TRUE(input.getPointer());
    input.pointerUp({110, 210}, 3);
    frame();
    EXPECT_TRUE(input.getPointerUp());
    EXPECT_FALSE(input.getPointer());
    EXPECT_FALSE(input.getPointerDown());
    // The position of the release is kept, so code that handles the pointer going up can still
    // tell where it happened.
    EXPECT_EQ(input.pointerPosition(), (Vec2{110, 210}));
}

TEST_F(InputTest, TypedTextIsTheFramesOwn) {
    input.textEntered("ab");
    // Joined to the text before it in order of arrival. This letter takes two bytes in UTF-8, and
    // they must come through unbroken.
    input.textEntered("ج");
    frame();
    EXPECT_EQ(input.textThisFrame(), "abج");
    // Nothing was typed before this frame, so the text of the last one must not linger.
    frame();
    EXPECT_EQ(input.textThisFrame(), "");
}

}  // namespace
