// The pair of language buttons on the settings screen.
#pragma once

#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/math.h"
#include "engine/core/ref.h"

namespace eng {
class Button;
class GameObject;
}  // namespace eng

namespace game {

class RTLTextMeshOptions;

// The pair of language buttons on the settings screen. Choosing a language loads its table,
// marks its button, saves the choice, moves the elements that follow the language to their
// side and lays the settings' messages out again. Opening the screen chooses the current one.
class LanguageButton : public eng::Component {
  public:
    eng::Ref<eng::Button> arButton, enButton;  // the first child of each holds its label
    eng::Color textEnableColor{1, 1, 1, 1}, textDisableColor{0.6f, 0.6f, 0.6f, 1};
    // the chosen language's button art and the other's; empty keeps the art as built
    std::string buttonEnableSprite, buttonDisableSprite;
    std::vector<eng::Ref<eng::GameObject>> transforms;
    eng::Ref<eng::GameObject> arText, enText;  // their horizontal places are the two sides
    eng::Ref<RTLTextMeshOptions> playerInfoMessage, NetworkMessage;
    // Authored where English puts them; Arabic puts them on the other side of the screen.
    std::vector<eng::Ref<eng::GameObject>> mirrored;

    void start() override;
    void SelectAr();
    void SelectEn();

  private:
    void select(bool arabic);

    std::vector<float> englishX_;  // of `mirrored`, as authored
};

}  // namespace game
