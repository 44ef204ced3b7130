// Tests of widgets: label versions, bound handlers, the driver's widget commands, descriptions.
#include <nlohmann/json.hpp>

#include "engine/core/log.h"
#include "engine/ui/bind.h"
#include "engine/ui/image.h"
#include "engine/ui/input_field.h"
#include "engine/ui/slider.h"
#include "engine/ui/text_label.h"
#include "engine/ui/widget_commands.h"
#include "ui_fixture.h"

using namespace eng;

namespace {

using Widgets = UiTest;

TEST_F(Widgets, ALabelsVersionMovesOnlyWhenTextOrStyleChanges) {
    auto* label = scene->create("score", canvas)->addComponent<TextLabel>();
    uint64_t seen = label->version();
    // Stores the version it has just compared, so each check covers only the calls made since the
    // one before.
    auto changed = [&] {
        const bool moved = label->version() != seen;
        seen = label->version();
        return moved;
    };
    label->setText("12");
    EXPECT_TRUE(changed());
    // Three setters that are given the value already there, Center being the default alignment.
    // None may move the version, or code that compares versions would redo its work for nothing.
    label->setText("12");
    label->setColor(label->color());
    label->setAlignment(TextAlignment::Center);
    EXPECT_FALSE(changed());
    label->setColor({1, 0, 0, 0.5f});
    EXPECT_TRUE(changed());
    label->setFontSize(60);
    EXPECT_TRUE(changed());
    label->setAlignment(TextAlignment::BottomRight);
    EXPECT_TRUE(changed());
    label->setWordSpacing(4);
    EXPECT_TRUE(changed());
}

// Has one handler without an argument and one with text, since bind() must fit both kinds of
// event. The shared list also shows the order of the calls.
struct Shop : Component {
    std::vector<std::string> calls;
    void OnBuy() { calls.push_back("buy"); }
    void OnName(const std::string& name) { calls.push_back(name); }
};

TEST_F(Widgets, BoundHandlersFindTheirComponentWhenTheEventFires) {
    GameObject* panel = scene->create("panel", canvas);
    Button* buy = button("buy", {0, 0});
    // Binds to the panel and a method of Shop, though the panel has no Shop yet. The component is
    // looked up at each firing, so handlers can be attached before it exists.
    buy->onClick.add(bind(*panel, &Shop::OnBuy));
    auto* field = scene->create("name", canvas)->addComponent<InputField>();
    field->onEndEdit.add(bind(*panel, &Shop::OnName));

    LogCapture log;
    // With no Shop to call, the click only logs a warning that names the component type and the
    // path of the object.
    buy->click();  // the handler's component is added later
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Shop"));
    EXPECT_TRUE(log.contains(LogLevel::Warning, "Canvas/panel"));
    auto* shop = panel->addComponent<Shop>();
    // The commands return an empty string on success and otherwise the reason for the refusal.
    EXPECT_EQ(clickButton(buy->gameObject()), "");
    EXPECT_EQ(typeInto(field->gameObject(), "Sara"), "");
    EXPECT_EQ(shop->calls, (std::vector<std::string>{"buy", "Sara"}));
    // Counts from the start of the capture: still the one from the first click, as the two handled
    // events added none.
    EXPECT_EQ(log.count(LogLevel::Warning), 1);

    panel->destroy();
    frame();
    // The button outlives the panel its handler is bound to. Firing must notice that the panel is
    // gone and warn again, not call into a destroyed object.
    buy->click();
    EXPECT_EQ(log.count(LogLevel::Warning), 2);
}

TEST_F(Widgets, DriverCommandsRefuseWhatCannotBeUsed) {
    int clicks = 0;
    Button* retry = button("retryBtn", {0, 0}, &clicks);
    GameObject* title = scene->create("title", canvas);
    title->addComponent<TextLabel>();

    retry->interactable = false;
    EXPECT_EQ(clickButton(retry->gameObject()), "retryBtn is not interactable");
    EXPECT_EQ(pressWidget(retry->gameObject()), "retryBtn is not interactable");
    retry->interactable = true;
    // A disabled button component is refused with the same words as one that is not interactable.
    // An inactive object has its own message.
    retry->setEnabled(false);
    EXPECT_EQ(clickButton(retry->gameObject()), "retryBtn is not interactable");
    retry->setEnabled(true);
    // Switching off the parent is enough: the button's own object was never deactivated.
    canvas->setActive(false);
    EXPECT_EQ(clickButton(retry->gameObject()), "retryBtn is inactive");
    canvas->setActive(true);
    EXPECT_EQ(clickButton(*title), "title is not a button");
    EXPECT_EQ(typeInto(*title, "x"), "title is not an input field");
    // Checked after all the refusals, since a command could return an error and still have
    // clicked.
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(clickButton(retry->gameObject()), "");
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, PressAndReleaseCommandsActLikeThePointer) {
    int clicks = 0, presses = 0;
    Button* left = button("leftBtn", {0, 0}, &clicks);
    left->onPress.add([&] { ++presses; });
    // Releasing a button that is not held counts as success but does nothing, so clicks is still 0
    // further down. A click needs a press first and comes with the release.
    EXPECT_EQ(releaseWidget(left->gameObject()), "");  // not pressed: nothing happens
    EXPECT_EQ(pressWidget(left->gameObject()), "");
    EXPECT_TRUE(left->pressed());
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(releaseWidget(left->gameObject()), "");
    EXPECT_EQ(clicks, 1);

    pressWidget(left->gameObject());
    left->gameObject().setActive(false);  // hiding a held button lets go of it
    // The hold ends without a click, unlike a release, and the later release command is refused
    // because the object is inactive.
    EXPECT_FALSE(left->pressed());
    EXPECT_EQ(releaseWidget(left->gameObject()), "leftBtn is inactive");
    EXPECT_EQ(clicks, 1);
}

TEST_F(Widgets, DescribeShowsWhatToolsCheck) {
    GameObject* o = scene->create("all", canvas);
    auto* image = o->addComponent<Image>();
    image->sprite = "panel";
    image->setColor({1, 0.5f, 0, 1});
    // Three components on one object, all writing into the same JSON object below, so their keys
    // must not collide.
    o->addComponent<Button>()->interactable = false;
    auto* slider = o->addComponent<Slider>();
    slider->setValue(0.25f);
    GameObject* l = scene->create("label", canvas);
    l->addComponent<TextLabel>()->setText("Score");
    GameObject* f = scene->create("field", canvas);
    f->addComponent<InputField>()->setText("Sara");

    auto describe = [](const GameObject& g) {
        nlohmann::json out;
        for (const auto& c : g.components()) c->describe(out);
        return out;
    };
    const nlohmann::json all = describe(*o);
    EXPECT_EQ(all["sprite"], "panel");
    // The numbers here are exact in binary, as is 0.25 below, so float values compare equal to the
    // parsed doubles.
    EXPECT_EQ(all["colour"], nlohmann::json::parse("[1.0, 0.5, 0.0, 1.0]"));
    EXPECT_EQ(all["interactable"], false);
    EXPECT_EQ(all["value"], 0.25);
    EXPECT_EQ(describe(*l)["text"], "Score");
    EXPECT_EQ(describe(*f)["text"], "Sara");
}

}  // namespace
