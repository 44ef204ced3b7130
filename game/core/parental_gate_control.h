// The parental gate that asks an adult before an action goes ahead.
#pragma once

#include <functional>
#include <string>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class Button;
class InputField;
class TextLabel;
}  // namespace eng

namespace game {

// A small addition that an adult answers before an action goes ahead. The caller hears
// true for a right answer (the gate has closed by then) and false for a wrong one: the gate
// stays up, says the answer was not right and asks a fresh sum, until it is answered or closed.
class ParentalGateControl : public eng::Component {
  public:
    eng::Ref<eng::TextLabel> task;
    // Where the answer is typed, and the button that checks it: the gate puts the typing there
    // and selects the button, so it can be answered with the keyboard alone.
    eng::Ref<eng::InputField> answer;
    eng::Ref<eng::Button> confirm;
    // Shown after a wrong answer, until the gate is shown again.
    eng::Ref<eng::GameObject> wrongNote;
    int correctAnswer = 0;
    // Kept after use: a later Show without a callback notifies the same caller again.
    std::function<void(bool)> callback;

    void Show(std::function<void(bool)> callback = {});
    void GenerateAndShowTask();
    // The typed text must be the sum exactly as written in decimal: no spaces, no leading zeros.
    void CheckAnswer(const std::string& userAnswer);
    // What the confirm widget passes: the answer field itself.
    void CheckAnswer(const eng::InputField& answer);
    // Hides the gate without notifying anyone.
    void Close();
    void SetCallback(std::function<void(bool)> callback);
    void InvokeCallback(bool result);
};

}  // namespace game
