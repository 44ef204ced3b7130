// The parental gate: a sum an adult answers before an action goes ahead.
#include "game/core/parental_gate_control.h"

#include "engine/ui/event_system.h"
#include "engine/ui/input_field.h"

#include <utility>

#include "engine/core/engine.h"
#include "engine/core/object.h"
#include "engine/ui/input_field.h"
#include "engine/ui/text_label.h"

namespace game {

void ParentalGateControl::Show(std::function<void(bool)> newCallback) {
    gameObject().setActive(true);
    if (wrongNote) wrongNote->setActive(false);
    GenerateAndShowTask();
    SetCallback(std::move(newCallback));
    if (eng::EventSystem* events = eng::EventSystem::current(engine())) {
        if (answer) {
            // Clears what was typed at an earlier showing, so the new sum starts with an empty
            // field.
            answer->setText("");
            events->setFocused(answer.get());
        }
        if (confirm) events->setSelected(confirm.get());
    }
}

void ParentalGateControl::GenerateAndShowTask() {
    const int a = engine().random().range(0, 3);
    const int b = engine().random().range(1, 4);
    // With a = 2 and b = 3 the task reads "2 + 3 = ?" and correctAnswer is 5.
    correctAnswer = a + b;
    if (task) task->setText(std::to_string(a) + " + " + std::to_string(b) + " = ?");
}

void ParentalGateControl::CheckAnswer(const std::string& userAnswer) {
    // Compared as text, so nothing is parsed: an empty or non-numeric entry simply counts as
    // wrong.
    if (userAnswer == std::to_string(correctAnswer)) {
        // Closing comes before the callback: if the callback shows the gate again, closing
        // afterwards would hide that new question.
        Close();
        InvokeCallback(true);
    } else {
        GenerateAndShowTask();
        if (wrongNote) wrongNote->setActive(true);
        if (answer) answer->setText("");
        InvokeCallback(false);
    }
}

void ParentalGateControl::CheckAnswer(const eng::InputField& answer) {
    // The parameter hides the member `answer`, so the field passed in is the one read.
    CheckAnswer(answer.text());
}

void ParentalGateControl::Close() {
    gameObject().setActive(false);
}

void ParentalGateControl::SetCallback(std::function<void(bool)> newCallback) {
    // An empty function is ignored, so it cannot clear the stored caller.
    if (newCallback) callback = std::move(newCallback);
}

void ParentalGateControl::InvokeCallback(bool result) {
    // A copy: the callback may replace itself by showing the gate again.
    if (auto call = callback) call(result);
}

}  // namespace game
