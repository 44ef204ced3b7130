// The parental gate: its sums, right and wrong answers, and sharing behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <vector>

#include "engine/ui/input_field.h"
#include "engine/ui/text_label.h"
#include "game/core/game_control.h"
#include "game/core/parental_gate_control.h"
#include "tests/game/core/core_fixture.h"

namespace game::testing {
namespace {

using eng::LogLevel;

// shares() compares a logged message with this text for equality, so a change of wording in the
// log brings its count to 0. SharesOnlyAfterARightAnswer then fails, but the test that expects no
// share would still pass.
constexpr const char* kShareLine =
    "OK - Share() Function call from outside the ParentalGateControl class - OK";

// A gate wired by hand to its label, answer field and note, on an engine seeded with kSeed so that
// a test can predict the sums. Callbacks made by record() append each result to heard, which shows
// both what was reported and how often.
struct ParentalGate : CoreTest {
    eng::Engine engine{kSeed};
    eng::Scene* scene = nullptr;
    ParentalGateControl* gate = nullptr;
    std::vector<bool> heard;

    void SetUp() override {
        CoreTest::SetUp();
        engine.registry().add(0, "screen", nullptr);
        scene = engine.loadSceneNow(0);
        eng::GameObject* object = scene->create("parentalGateControl");
        gate = object->addComponent<ParentalGateControl>();
        gate->task = scene->create("task", object)->addComponent<eng::TextLabel>();
        gate->answer = scene->create("answer", object)->addComponent<eng::InputField>();
        gate->wrongNote = scene->create("wrongNote", object);
        gate->wrongNote->setActive(false);
        // Hidden last, once its parts are in place: the tests start from a closed gate that Show()
        // has to bring up.
        object->setActive(false);
    }

    std::function<void(bool)> record() {
        return [this](bool right) { heard.push_back(right); };
    }
    bool shown() const { return gate->gameObject().activeSelf(); }
    std::string question() const { return gate->task->text(); }
};

// The numbers the gate's draws give, from a random source seeded like the engine's.
std::string questionOf(eng::Random& random) {
    // Two statements, because the order of two draws inside one expression is unspecified in C++
    // and the sums must come from the random sequence in the gate's order.
    const int a = random.range(0, 3);
    const int b = random.range(1, 4);
    return std::to_string(a) + " + " + std::to_string(b) + " = ?";
}

TEST_F(ParentalGate, QuestionsAddANumberFrom0To3AndOneFrom1To4) {
    // With four values on each side, 200 draws miss a given one with a chance of about 0.75^200,
    // and the fixed seed makes every run the same.
    std::set<int> firsts, seconds;
    for (int i = 0; i < 200; ++i) {
        gate->Show();
        int a = -1, b = -1;
        ASSERT_EQ(std::sscanf(question().c_str(), "%d + %d = ?", &a, &b), 2) << question();
        // sscanf already returns 2 once both numbers are read and skips extra spaces; rebuilding
        // the text checks the spacing and the ending too.
        ASSERT_EQ(question(), std::to_string(a) + " + " + std::to_string(b) + " = ?");
        EXPECT_EQ(gate->correctAnswer, a + b);
        firsts.insert(a);
        seconds.insert(b);
    }
    EXPECT_EQ(firsts, (std::set<int>{0, 1, 2, 3}));
    EXPECT_EQ(seconds, (std::set<int>{1, 2, 3, 4}));
}

TEST_F(ParentalGate, OnlyTheSumExactlyAsWrittenIsRight) {
    struct Case {
        const char* answer;
        bool right;
    };
    const Case cases[] = {{"5", true},   {" 5", false}, {"5 ", false}, {"05", false},
                          {"+5", false}, {"", false},   {"4", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.answer + "\"");
        heard.clear();
        gate->Show(record());
        // Set after Show(), which stores the sum of its own draw. The label keeps that other sum,
        // which does not matter here.
        gate->correctAnswer = 5;  // the question 2 + 3 = ?
        gate->CheckAnswer(c.answer);
        // Comparing the whole vector also proves that the callback ran exactly once.
        EXPECT_EQ(heard, std::vector<bool>{c.right});
        EXPECT_EQ(shown(), !c.right);
    }
}

TEST_F(ParentalGate, TheConfirmWidgetPassesTheAnswerField) {
    // A field other than gate->answer, so the text must come from the argument.
    auto* field = scene->create("answer")->addComponent<eng::InputField>();
    gate->Show(record());
    field->setText(std::to_string(gate->correctAnswer));
    gate->CheckAnswer(*field);
    EXPECT_EQ(heard, std::vector<bool>{true});
}

// A wrong answer is told, the typed answer cleared for the new sum; the next Show starts
// without the note.
TEST_F(ParentalGate, AWrongAnswerSaysSoPutsUpTheNextQuestionAndKeepsTheGateOpen) {
    // A second source with the engine's seed: each questionOf(draws) call steps it by one
    // question, in pace with the gate.
    eng::Random draws(kSeed);
    gate->Show(record());
    EXPECT_EQ(question(), questionOf(draws));
    EXPECT_FALSE(gate->wrongNote->activeSelf());
    gate->answer->setText("9");
    gate->CheckAnswer(*gate->answer);
    EXPECT_EQ(question(), questionOf(draws));  // a fresh draw, shown before the callback ran
    EXPECT_EQ(heard, std::vector<bool>{false});
    EXPECT_TRUE(shown());
    EXPECT_TRUE(gate->wrongNote->activeSelf());
    EXPECT_EQ(gate->answer->text(), "");

    const std::string afterWrong = question();
    gate->CheckAnswer(std::to_string(gate->correctAnswer));
    EXPECT_EQ(question(), afterWrong);  // a right answer draws nothing
    gate->Show();
    EXPECT_FALSE(gate->wrongNote->activeSelf());
}

TEST_F(ParentalGate, ShowWithoutACallbackNotifiesThePreviousCaller) {
    std::vector<bool> other;
    gate->Show(record());
    gate->Close();  // closing notifies nobody
    gate->Show();
    gate->CheckAnswer(std::to_string(gate->correctAnswer));
    EXPECT_EQ(heard, std::vector<bool>{true});

    // A new callback replaces the old one, so heard keeps its single entry.
    gate->Show([&](bool right) { other.push_back(right); });
    gate->CheckAnswer("x");
    EXPECT_EQ(heard, std::vector<bool>{true});
    EXPECT_EQ(other, std::vector<bool>{false});
}

TEST_F(ParentalGate, ARightAnswerHidesTheGateBeforeTheCallbackWhichMayShowItAgain) {
    // Starts as true, so the check for false passes only if the callback ran and found the gate
    // hidden.
    bool shownDuringCallback = true;
    int calls = 0;
    gate->Show([&](bool) {
        ++calls;
        shownDuringCallback = shown();
        // Only the first call reopens the gate; otherwise it would still be up after the second
        // answer.
        if (calls == 1) gate->Show();  // at once, keeping this callback
    });
    gate->CheckAnswer(std::to_string(gate->correctAnswer));
    EXPECT_FALSE(shownDuringCallback);
    EXPECT_TRUE(shown());
    // Read anew, since the Show() inside the callback has set another sum.
    gate->CheckAnswer(std::to_string(gate->correctAnswer));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(shown());
}

struct Sharing : ParentalGate {
    GameControl* control = nullptr;
    void SetUp() override {
        ParentalGate::SetUp();
        control = scene->create("gameControl")->addComponent<GameControl>();
        control->parentalGateControl = gate;
    }
    int shares(const eng::LogCapture& log) const {
        int n = 0;
        for (const auto& line : log.lines())
            n += line.level == LogLevel::Info && line.message == kShareLine;
        return n;
    }
};

TEST_F(Sharing, SharesOnlyAfterARightAnswer) {
    eng::LogCapture log;
    control->ShareWithParentalGate();
    EXPECT_TRUE(shown());
    gate->CheckAnswer("wrong");
    EXPECT_EQ(shares(log), 0);
    EXPECT_TRUE(shown());  // a wrong answer leaves the gate up with a new question
    // The wrong answer did not use up the callback: the same request still leads to one share.
    gate->CheckAnswer(std::to_string(gate->correctAnswer));
    EXPECT_EQ(shares(log), 1);
    EXPECT_FALSE(shown());
}

TEST_F(Sharing, AGateAnsweredAfterTheShareButtonIsGoneSharesNothing) {
    eng::LogCapture log;
    control->ShareWithParentalGate();
    control->gameObject().destroy();
    // A frame passes after destroy() before the answer comes. The gate sits on its own object, so
    // it can still be answered.
    engine.frame(kFrame);
    // The right sum, so that a wrong answer cannot be the reason why nothing is shared.
    gate->CheckAnswer(std::to_string(gate->correctAnswer));
    EXPECT_EQ(shares(log), 0);
}

}  // namespace
}  // namespace game::testing
