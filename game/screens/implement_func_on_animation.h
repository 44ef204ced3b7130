// The handlers that screen animations call by their events.
#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

class AudioController;

// The handlers that screen animations call by their events: the way from the mode selection
// screen into a game, and the coin credit at the end of one.
class ImplementFuncOnAnimation : public eng::Component {
  public:
    eng::Ref<AudioController> _audio;

    // The slide-in has covered the mode selection screen: open the game.
    void StartVivarIzozi();
    void StartVivureVorira();
    // The game screen's opening slide has ended: the game part of the screen begins.
    void StartLevel();
    // Zureza Zozezi was chosen. The first time, the player is asked about network features
    // instead (behind the parental gate when it is on); every later time the game follows.
    void TransitionToVivureVorira();
    void TransitionToVivarIzozi();
    void LoadCertainScene(int sceneIndex);
    void DisableObject();
    // The coin counter's animation has shown the reward: credit it, save, ring the till.
    void AddCoinsAmount();
};

}  // namespace game
