// Right-to-left layout: label options, the greyed network options, the language buttons and
// the score line of the game screens.
#include "engine/platform/storage/file_io.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/image.h"
#include "engine/ui/input_module.h"
#include "game/core/player_data.h"
#include "game/core/save_system.h"
#include "game/gameplay/drops_controller.h"
#include "game/localization/language_button.h"
#include "game/localization/mirror_in_arabic.h"
#include "game/localization/rtl_text_mesh_options.h"
#include "game/localization/score_text.h"
#include "tests/game/localization/localization_fixture.h"

namespace game::testing {
namespace {

using A = eng::TextAlignment;

// Checks where text and controls end up in each language: a test builds a small screen, runs a
// frame and reads back alignment, position, colour and scale. The screens come from
// LocalizationTest, whose build fills gm, scene and level, while the helpers here assemble the
// objects under test. Tests that build a screen several times call SetUp again before each one.
// LanguageTest adds a settings screen with two language buttons and follows a switch from the
// button down to the saved file.
RTLTextMeshOptions* optionsLabel(eng::Scene& s, const char* name) {
    eng::GameObject* o = s.create(name);
    o->addComponent<eng::TextLabel>()->setText(name);
    return o->addComponent<RTLTextMeshOptions>();
}
// Relies on optionsLabel putting the label and the options on the same object. The pointer to the
// options is const, yet the label returned can be changed, as networkOption does.
eng::TextLabel* labelOf(const RTLTextMeshOptions* o) {
    return o->gameObject().getComponent<eng::TextLabel>();
}

// The first three fields are the input; alignment and spacing are what the label must show one
// frame later.
struct LayoutCase {
    int language;
    bool centred, custom;
    A alignment;
    float spacing;
};

TEST_F(LocalizationTest, ALabelTakesTheSideAndSpacingOfTheLanguage) {
    // Language 0 expects the same as English. Centring replaces the side but leaves the spacing
    // alone: the centred Arabic row still expects 0, and the centred English row with custom
    // spacing still expects 9.
    const LayoutCase cases[] = {
        {kArabic, false, false, A::Right, 0}, {kEnglish, false, false, A::Left, 8},
        {0, false, false, A::Left, 8},        {kArabic, false, true, A::Right, 4},
        {kEnglish, false, true, A::Left, 9},  {kArabic, true, false, A::Center, 0},
        {kEnglish, true, true, A::Center, 9},
    };
    build();
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << c.language << (c.centred ? " centred" : "") << (c.custom ? " custom" : ""));
        gm->language = c.language;
        // Each row gets a new label, with its fields set before the frame runs, so nothing is
        // carried over from the row before.
        RTLTextMeshOptions* o = optionsLabel(*scene, "label");
        o->centerlizedText = c.centred;
        o->customWordSpacing = c.custom;
        // 4 and 9 differ from the spacings expected without the custom flag, 0 and 8, so a label
        // that used the wrong pair would fail.
        o->arWordSpacing = 4;
        o->enWordSpacing = 9;
        frames();
        EXPECT_EQ(labelOf(o)->alignment(), c.alignment);
        EXPECT_EQ(labelOf(o)->wordSpacing(), c.spacing);
    }
}

TEST_F(LocalizationTest, APairRunsFromTheRightInArabicAndAsBuiltInEnglish) {
    for (int language : {kArabic, kEnglish}) {
        SCOPED_TRACE(language);
        // The framework has already called SetUp once; calling it again removes the saved data, so
        // the second language also begins as a first run.
        SetUp();
        build();
        gm->language = language;
        eng::GameObject* pair = scene->create("pair");
        pair->layout();
        eng::GameObject* icon = scene->create("icon", pair);
        // Only x may change sign: in Arabic the icon goes from -70 to 70 and keeps its y of 5,
        // while the count goes from 60 to -60.
        icon->layout().anchoredPosition = {-70, 5};
        eng::GameObject* count = scene->create("count", pair);
        count->layout().anchoredPosition = {60, 0};
        auto* text = count->addComponent<eng::TextLabel>();
        text->setAlignment(A::Left);
        auto* mirror = pair->addComponent<MirrorInArabic>();
        frames();
        const bool ar = language == kArabic;
        EXPECT_EQ(icon->layout().anchoredPosition, (eng::Vec2{ar ? 70.f : -70.f, 5}));
        EXPECT_EQ(count->layout().anchoredPosition.x, ar ? -60 : 60);
        EXPECT_EQ(text->alignment(), ar ? A::Right : A::Left);
        mirror->TextModify();  // laid out again for the same language: nothing moves twice
        EXPECT_EQ(count->layout().anchoredPosition.x, ar ? -60 : 60);
        EXPECT_EQ(text->alignment(), ar ? A::Right : A::Left);
        gm->language = ar ? kEnglish : kArabic;  // and back to the authored side
        mirror->TextModify();
        // In the Arabic round this is the way back, from -60 to 60. In the English round it is the
        // first change of side, so the count goes from 60 to -60 and its text from Left to Right.
        EXPECT_EQ(count->layout().anchoredPosition.x, ar ? 60 : -60);
        EXPECT_EQ(text->alignment(), ar ? A::Left : A::Right);
    }
}

// A network option: its label, a picture and its switch.
struct NetworkOption {
    // The pointers do not own anything; the test reads them before it removes the scene.
    RTLTextMeshOptions* options;
    eng::Image* picture;
    eng::Button* toggle;
};
// Puts the same three controls both in the option's lists, through which it greys them, and in the
// returned struct, through which the test looks at them.
NetworkOption networkOption(eng::Scene& s) {
    RTLTextMeshOptions* o = optionsLabel(s, "networkCaption");
    o->relatedToNetwork = true;
    auto* picture = s.create("picture")->addComponent<eng::Image>();
    // Red starts at 1 because the test reads that channel back: 0.5 means greyed, 1 means
    // untouched.
    picture->setColor({1, 0.5f, 0, 1});
    auto* toggle = s.create("toggle")->addComponent<eng::Button>();
    o->toggleButton = toggle;
    o->texts.push_back(labelOf(o));
    o->images.push_back(picture);
    o->buttons.push_back(toggle);
    // White, so that a green of 0.75 afterwards shows the label was greyed; text and pictures are
    // expected to dim by different amounts.
    labelOf(o)->setColor({1, 1, 1, 1});
    return {o, picture, toggle};
}

TEST_F(LocalizationTest, NetworkOptionsAreGreyedOnlyOnTheSettingsScreenWhileNetworkFeaturesAreOff) {
    struct Case {
        SceneType screen;
        bool allowed, greyed;
    };
    // The three rows show that both conditions are needed: with the network off the settings
    // screen greys the option and the title screen does not, and with it on the settings screen
    // leaves it alone as well.
    for (const Case c :
         {Case{SceneType::SETTING, false, true}, Case{SceneType::SETTING, true, false},
          Case{SceneType::TITLESCREEN, false, false}}) {
        SCOPED_TRACE(::testing::Message() << name(c.screen) << " allowed " << c.allowed);
        SetUp();
        build(c.screen);
        gm->allowToConnect = c.allowed;
        NetworkOption fresh = networkOption(*scene);  // it decides when it starts
        frames();
        EXPECT_EQ(fresh.toggle->interactable, !c.greyed);
        EXPECT_EQ(fresh.picture->color().r, c.greyed ? 0.5f : 1.f);
        EXPECT_EQ(labelOf(fresh.options)->color().g, c.greyed ? 0.75f : 1.f);
        engine.registry().remove(0);
    }
}

// The pointers are null until open has built the screen. After that a test switches language
// through buttons and calls expectLanguage to compare the whole screen and the saved file.
struct LanguageTest : LocalizationTest {
    LanguageButton* buttons = nullptr;
    eng::Button *ar = nullptr, *en = nullptr;
    eng::GameObject* moving = nullptr;
    RTLTextMeshOptions* message = nullptr;
    LocalizedText* caption = nullptr;

    // The system language and both tables have to be in place before build, because build also
    // runs the first frame and the tests expect the chosen language to be loaded by the time open
    // returns.
    void open(const char* systemLanguage) {
        system.languageCode = systemLanguage;  // the first-run language
        writeTable("en.json", {{"caption", "Language"}});
        writeTable("ar.json", {{"caption", "اللغة"}});
        build(SceneType::SETTING, [this](eng::Scene& s) {
            buttons = s.create("LanguageButton")->addComponent<LanguageButton>();
            for (auto* b : {&ar, &en}) {
                *b = s.create(b == &ar ? "arButton" : "enButton")->addComponent<eng::Button>();
                // labelColour reads child 0, so this label has to be the first child of its
                // button.
                s.create("label", &(*b)->gameObject())->addComponent<eng::TextLabel>();
            }
            buttons->arButton = ar;
            buttons->enButton = en;
            // The button of the current language takes the enabled colour and the other the
            // disabled one; their red values, 1 and 0.5, tell them apart.
            buttons->textEnableColor = {1, 1, 1, 1};
            buttons->textDisableColor = {0.5f, 0.5f, 0.5f, 1};
            buttons->arText = s.create("arText");
            // arText and enText mark the two positions. The moving object takes only their x, 300
            // or -300, and keeps its own y of 77.
            buttons->arText->layout().anchoredPosition = {300, 0};
            buttons->enText = s.create("enText");
            buttons->enText->layout().anchoredPosition = {-300, 0};
            moving = s.create("moving");
            moving->layout().anchoredPosition = {0, 77};
            buttons->transforms.push_back(moving);
            message = optionsLabel(s, "NetworkMessage");
            buttons->NetworkMessage = message;
            // The authored text matches neither table, so a caption that was never translated
            // cannot pass for either language.
            caption = keyed(s, "caption", "authored");
            eng::GameObject* events = s.create("EventSystem");
            events->addComponent<eng::EventSystem>();
            events->addComponent<eng::InputModule>();
        });
    }
    eng::Color labelColour(eng::Button* b) {
        return b->gameObject().child(0)->getComponent<eng::TextLabel>()->color();
    }
    // Runs no frame of its own, so when it follows SelectAr or SelectEn everything it compares
    // must have changed within that call.
    void expectLanguage(bool arabic) {
        EXPECT_EQ(gm->language, arabic ? kArabic : kEnglish);
        EXPECT_EQ(textOf(caption), arabic ? "اللغة" : "Language");
        EXPECT_EQ(moving->layout().anchoredPosition.x, arabic ? 300 : -300);
        EXPECT_EQ(moving->layout().anchoredPosition.y, 77);
        EXPECT_EQ(labelColour(arabic ? ar : en).r, 1);
        EXPECT_EQ(labelColour(arabic ? en : ar).r, 0.5f);
        EXPECT_EQ(labelOf(message)->alignment(), arabic ? A::Right : A::Left);
        EXPECT_TRUE((arabic ? ar : en)->selected());
        // the choice is saved
        const auto file = eng::readFile(data.path("DataFile.data"));
        // A failed ASSERT leaves only this helper, and the calling test goes on; it is needed here
        // because the next line reads through the optional.
        ASSERT_TRUE(file);
        const auto saved = PlayerData::fromJson(*file);
        ASSERT_TRUE(saved);
        // SetUp deleted the file, so one found here was written during this test, and its language
        // shows which choice was saved last.
        EXPECT_EQ(saved->Language(), arabic ? kArabic : kEnglish);
    }
};

TEST_F(LanguageTest, OpeningTheScreenLoadsTheCurrentLanguageAndSavesItUntouched) {
    // No button is pressed in this test, so the saved file can only come from opening the screen.
    open("ar");
    expectLanguage(true);
}

TEST_F(LanguageTest, SwitchingToArabicAndBackReloadsTheTableSavesAndLaysTheScreenOutAgain) {
    open("en");
    expectLanguage(false);
    buttons->SelectAr();
    expectLanguage(true);
    // Going back shows that positions are set and not added up: the moving object goes from -300
    // to 300 and returns to -300.
    buttons->SelectEn();
    expectLanguage(false);
}

TEST_F(LocalizationTest, TheScoreLineTradesSidesInArabicAndTheMangoFacesTheReadingDirection) {
    struct Case {
        const char* systemLanguage;
        LevelMode mode;
        float authoredMango, mango;  // the mango's horizontal scale before and after
    };
    // In VivureVorira the mango keeps its authored scale. In VivarIzozi the language alone
    // decides: English gives 1 and Arabic -1 from either starting sign, so the scale is set and
    // not flipped.
    const Case cases[] = {
        {"en", LevelMode::VivureVorira, -1, -1}, {"ar", LevelMode::VivureVorira, 1, 1},
        {"en", LevelMode::VivarIzozi, -1, 1},    {"en", LevelMode::VivarIzozi, 1, 1},
        {"ar", LevelMode::VivarIzozi, 1, -1},    {"ar", LevelMode::VivarIzozi, -1, -1},
    };
    for (const Case& c : cases) {
        // Made into a string first, because comparing two char pointers would compare addresses
        // and not the text.
        const bool arabic = std::string(c.systemLanguage) == "ar";
        SCOPED_TRACE(::testing::Message()
                     << c.systemLanguage << " " << name(c.mode) << " " << c.authoredMango);
        SetUp();
        system.languageCode = c.systemLanguage;
        ScoreText* line = nullptr;
        // Capturing by reference works because build loads the scene before it returns, while c
        // and line are still alive.
        build(SceneType::GAMESCENE, [&](eng::Scene& s) {
            auto* drops = s.create("drops")->addComponent<DropsController>();
            drops->mode = c.mode;
            level->drops = drops;
            // Everything placed gets the same y of 640, so a change of y would show that a move
            // was not purely sideways.
            auto place = [&](const char* name, eng::GameObject* parent, float x) {
                eng::GameObject* o = s.create(name, parent);
                o->layout() = {.anchoredPosition = {x, 640}, .size = {600, 120}};
                return o;
            };
            eng::GameObject* canvas = s.create("canvas");
            line = s.create("ScoreText")->addComponent<ScoreText>();
            line->enTextPosition = place("en", canvas, -60);
            line->arTextPosition = place("ar", canvas, 60);
            eng::GameObject* box = place("box", canvas, 0);
            line->textContainer = box;
            line->pos1 = place("pos1", box, -190);
            line->pos2 = place("pos2", box, 190);
            // Title and score both start at 0, which is neither mark, so each has to be moved to
            // pass.
            for (auto* f : {&line->scoreTitle, &line->scoresText}) {
                *f = place(f == &line->scoreTitle ? "title" : "score", box, 0);
                (*f)->addComponent<eng::TextLabel>();
            }
            line->mangoIcon = place("mango", box, 0);
            line->mangoIcon->transform().localScale = {c.authoredMango, 1};
        });
        // The box starts under the canvas and must be moved under the marker of the current
        // language, with its own x at 0 there.
        EXPECT_EQ(line->textContainer->parent(),
                  (arabic ? line->arTextPosition : line->enTextPosition).get());
        EXPECT_EQ(line->textContainer->layout().anchoredPosition.x, 0);
        EXPECT_EQ(line->scoreTitle->layout().anchoredPosition.x, arabic ? 190 : -190);
        EXPECT_EQ(line->scoresText->layout().anchoredPosition.x, arabic ? -190 : 190);
        EXPECT_EQ(line->scoreTitle->layout().anchoredPosition.y, 640);  // only across
        // Both texts are aligned towards the middle of the line: in English the title at -190 is
        // aligned Right and the score at 190 Left, and in Arabic both the places and the
        // alignments trade.
        EXPECT_EQ(line->scoreTitle->getComponent<eng::TextLabel>()->alignment(),
                  arabic ? A::Left : A::Right);
        EXPECT_EQ(line->scoresText->getComponent<eng::TextLabel>()->alignment(),
                  arabic ? A::Right : A::Left);
        EXPECT_EQ(line->mangoIcon->transform().localScale.x, c.mango);
        engine.registry().remove(0);
    }
}

}  // namespace
}  // namespace game::testing
