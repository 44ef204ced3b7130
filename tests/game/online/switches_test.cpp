// The settings screen's switches, with the sign-in and sign-out behind the network switch.
#include <gtest/gtest.h>

#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "engine/ui/widget_commands.h"
#include "game/core/toggle_button.h"
#include "game/core/toggle_option.h"
#include "tests/game/online/online_fixture.h"

namespace game::online {
namespace {

using Type = ToggleOption::Type;
constexpr int kSettings = 7;

// The settings screen: five switches whose look the tests read, and the leaderboard switch
// depending on the network switch.
struct Switches : Online {
    // Filled by build(), so it is empty until open() has loaded the scene. The pointers refer to
    // components that the scene's objects hold.
    std::map<Type, ToggleOption*> option;

    void SetUp() override {
        Online::SetUp();
        // This only registers the scene, and build() runs when open() loads it. A test can
        // therefore set up gm after SetUp() and before the switches exist.
        engine.registry().add(kSettings, "settings", [this](eng::Scene& s) { build(s); });
    }

    void build(eng::Scene& s) {
        auto* level = s.create("LevelController")->addComponent<LevelController>();
        level->sceneType = SceneType::SETTING;
        s.create("SceneController")->addComponent<SceneController>();
        // Pairs each switch type with the LevelController field that must refer to it, so one loop
        // can build and wire all five alike.
        const std::pair<Type, eng::Ref<ToggleOption> LevelController::*> switches[] = {
            {Type::SOUND, &LevelController::soundButton},
            {Type::TUTORIAL, &LevelController::tutorialButton},
            {Type::POSTDATA, &LevelController::postButton},
            {Type::NETWORK, &LevelController::networkButton},
            {Type::PARENTAL_GATE, &LevelController::parentalButton}};
        for (auto [type, field] : switches) {
            eng::GameObject* o = s.create("switch" + std::to_string(int(type)));
            // The handler looks the option up when the click comes, because the ToggleOption for
            // this type is only created further down in the same pass.
            o->addComponent<eng::Button>()->onClick.add(
                [this, type] { option[type]->FireTrigger(); });
            auto* toggle = o->addComponent<ToggleButton>();
            toggle->knob = s.create("handle", o);
            toggle->toggleBg = s.create("bg", o);
            toggle->toggleBg->addComponent<eng::Image>();
            toggle->onText = s.create("on", o)->addComponent<eng::TextLabel>();
            toggle->offText = s.create("off", o)->addComponent<eng::TextLabel>();
            auto* opt = o->addComponent<ToggleOption>();
            opt->toggleButton = toggle;
            opt->optionType = type;
            option[type] = opt;
            level->*field = opt;
        }
        // Done after the loop because it needs two finished switches: look() reads the POSTDATA
        // entry with at(), which throws while that entry is missing.
        option[Type::NETWORK]->butoonsToDisable.push_back(look(Type::POSTDATA));
        level->networkFeaturesBtn = option[Type::NETWORK];
    }

    void open() {
        engine.loadSceneNow(kSettings);
        frames(1);
    }
    ToggleButton* look(Type t) const { return option.at(t)->toggleButton.get(); }
    // "on", "off" or "disabled", from the knob and the colours.
    std::string shown(Type t) const {
        // Disabled is tested first and by the text colours alone, so a greyed switch is reported
        // as disabled wherever its knob stands.
        const ToggleButton& b = *look(t);
        if (b.onText->color() == b.buttonDisableColor && b.offText->color() == b.buttonDisableColor)
            return "disabled";
        const bool knobOn = b.knob->layout().anchoredPosition == b.onPos;
        const bool colourOn =
            b.Bg->color() == b.buttonEnableColor && b.onText->color() == b.textEnableColor;
        // Knob and colours have to agree. A knob at onPos with the colours not switched on gives
        // "mixed", so a half-redrawn switch matches neither "on" nor "off".
        return knobOn && colourOn ? "on" : !knobOn && !colourOn ? "off" : "mixed";
    }
    // As a player taps: a switch that is not interactable takes no tap.
    void tap(Type t) { eng::clickButton(option[t]->gameObject()); }
    // The wrong answer is the right one plus one, taken from the gate's current sum. The helper
    // therefore still works after a wrong answer has brought up a new sum.
    void answerGate(bool right) {
        gate->CheckAnswer(std::to_string(right ? gate->correctAnswer : gate->correctAnswer + 1));
    }
};

TEST_F(Switches, EverySwitchShowsItsSettingWhenTheScreenOpens) {
    // The settings are set before open() and mix on with off, so a switch that ignored its setting
    // and showed one fixed look would fail.
    gm->sound = false;
    gm->tutorial = true;
    gm->parentalGate = false;
    gm->allowToConnect = true;
    gm->showInLeaderBoard = true;
    open();
    EXPECT_EQ(shown(Type::SOUND), "off");
    EXPECT_EQ(shown(Type::TUTORIAL), "on");
    EXPECT_EQ(shown(Type::PARENTAL_GATE), "off");
    EXPECT_EQ(shown(Type::NETWORK), "on");
    EXPECT_EQ(shown(Type::POSTDATA), "on");
    EXPECT_TRUE(look(Type::POSTDATA)->isOn);
}

TEST_F(Switches, WithNetworkFeaturesOffTheLeaderboardSwitchIsGreyedAndIgnoresTaps) {
    gm->showInLeaderBoard = true;
    // The network setting is left as the fixture has it, which is off. The leaderboard setting is
    // on, so the grey look comes from the dependency and not from its own value.
    open();
    EXPECT_EQ(shown(Type::NETWORK), "off");
    EXPECT_EQ(shown(Type::POSTDATA), "disabled");
    // Calls the toggle directly, past the button, to show that even this does not bring back the
    // on or off colours.
    look(Type::POSTDATA)->Toggle();
    EXPECT_EQ(shown(Type::POSTDATA), "disabled");
    tap(Type::POSTDATA);  // greyed out: the tap does not reach the setting
    EXPECT_TRUE(gm->showInLeaderBoard);
}

TEST_F(Switches, SoundChangesSilentlyTheOthersLogTheirNewValue) {
    // The gate starts off so that the later tap turns it on, the direction that asks for no sum.
    gm->parentalGate = false;
    open();
    // Drops what opening the screen logged, so the emptiness check after the sound tap sees only
    // that tap.
    log.clear();
    tap(Type::SOUND);
    EXPECT_FALSE(gm->sound);
    EXPECT_EQ(shown(Type::SOUND), "off");
    EXPECT_TRUE(log.lines().empty());
    tap(Type::TUTORIAL);
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "False"));
    tap(Type::PARENTAL_GATE);  // turning the gate on never asks it
    EXPECT_TRUE(gm->parentalGate);
    EXPECT_EQ(shown(Type::PARENTAL_GATE), "on");
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "True"));
    // Reads the stored record as well as gm, to prove that each tap was saved and did not only
    // change the value in memory.
    const PlayerData record = saved();
    EXPECT_FALSE(record.Sound());
    EXPECT_FALSE(record.Tutorial());
    EXPECT_TRUE(record.ParentalGate());
}

TEST_F(Switches, TurningTheGateOffTakesARightAnswer) {
    open();
    tap(Type::PARENTAL_GATE);
    EXPECT_TRUE(gate->gameObject().activeSelf());
    answerGate(false);
    EXPECT_TRUE(gm->parentalGate);
    EXPECT_TRUE(gate->gameObject().activeSelf());  // with a new sum
    // A correct answer is needed for the new sum, which answerGate() reads afresh.
    answerGate(true);
    EXPECT_FALSE(gm->parentalGate);
    EXPECT_EQ(shown(Type::PARENTAL_GATE), "off");
}

TEST_F(Switches, BeforeTheAgreementTheNetworkSwitchOnlyOpensItBehindTheGate) {
    open();
    tap(Type::NETWORK);
    answerGate(true);
    frames(2);
    EXPECT_TRUE(gm->agreementScreenShowed);
    EXPECT_FALSE(gm->allowToConnect);
    // The saved record is checked beside gm, since a right answer must not store the permission
    // before the agreement is accepted.
    EXPECT_FALSE(SaveSystem::LoadData()->AllowToConnect());
    EXPECT_EQ(games.authentications, 0);
}

TEST_F(Switches, TurningNetworkFeaturesOnSignsInAndFreesTheLeaderboardSwitch) {
    // With the agreement already accepted, the right answer turns the network on instead of
    // opening the agreement screen.
    gm->agreementAccepted = true;
    gm->showInLeaderBoard = true;
    open();
    tap(Type::NETWORK);
    answerGate(true);
    EXPECT_TRUE(gm->allowToConnect);
    EXPECT_EQ(shown(Type::NETWORK), "on");
    EXPECT_EQ(shown(Type::POSTDATA), "on");
    // Gives the sign-in started by the switch time to finish. The looks are checked before this
    // wait, the connection after it.
    seconds(1);
    EXPECT_TRUE(gm->connected);
    // The same tap that is ignored while the switch is grey must now reach the setting and turn it
    // from on to off.
    tap(Type::POSTDATA);
    EXPECT_FALSE(gm->showInLeaderBoard);
    EXPECT_EQ(shown(Type::POSTDATA), "off");
}

TEST_F(Switches, TurningNetworkFeaturesOffSignsOutOfBothServicesWithoutTheGate) {
    gm->agreementAccepted = true;
    // The gate is switched on so that finding it inactive after the tap means it was skipped for
    // this direction, not merely disabled.
    gm->parentalGate = true;
    signIn();
    open();
    tap(Type::NETWORK);
    EXPECT_FALSE(gate->gameObject().activeSelf());
    EXPECT_FALSE(gm->allowToConnect);
    EXPECT_FALSE(gm->connected);
    EXPECT_FALSE(gm->connected1stTime);
    EXPECT_EQ(games.signOuts, 1);
    EXPECT_EQ(auth.signOuts, 1);
    EXPECT_FALSE(auth.currentUser());
    EXPECT_EQ(fb().userID, "user-1");  // who signed in last is still known
    EXPECT_EQ(shown(Type::POSTDATA), "disabled");
    EXPECT_FALSE(saved().AllowToConnect());
    EXPECT_TRUE(log.contains(eng::LogLevel::Info, "False"));
}

TEST_F(Switches, AcceptingTheAgreementRedrawsTheNetworkSwitch) {
    open();
    // The agree flag has to be set before AgreementButton() is called, because it tells the button
    // which answer is being given.
    engine.activeScene()->create("accept")->addComponent<IndependentButton>()->agree = true;
    engine.find("accept")->getComponent<IndependentButton>()->AgreementButton();
    // No frame runs between the button call and these checks, so both switches must be redrawn
    // within the call itself.
    EXPECT_EQ(shown(Type::NETWORK), "on");
    EXPECT_EQ(shown(Type::POSTDATA), "on");
    seconds(1);
    EXPECT_TRUE(gm->connected);
}

}  // namespace
}  // namespace game::online
