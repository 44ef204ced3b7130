// The replay widgets: a button to watch each mode's best game, and the bar a replay plays under.
#pragma once

#include "engine/core/object.h"
#include "engine/core/scene.h"

namespace eng {
class TextLabel;
}

namespace content {

// Two buttons above the mode selection's Back, one a mode (its picture on it): each shows when
// that mode's best game is kept, and watching it starts from the next frame.
void watchBestButtons(eng::Scene& scene, eng::GameObject* canvas);

// The bar along the top of a game played back, in the viewer's language (which the game
// played back need not share), mirrored for Arabic: what is played (mode, score and date),
// "Replay" or "Paused", and the pause (a play symbol while paused), speed and leave buttons.
// The texts are the program's to fill in. The program hit-tests the buttons itself: while a
// replay plays, the game's own widgets get none of the viewer's input.
struct ReplayBar {
    eng::TextLabel* about = nullptr;
    eng::TextLabel* playing = nullptr;
    eng::TextLabel* paused = nullptr;
    eng::TextLabel* pauseSymbol = nullptr;
    eng::TextLabel* speed = nullptr;
    eng::TextLabel* leave = nullptr;
    eng::GameObject* pauseButton = nullptr;
    eng::GameObject* speedButton = nullptr;
    eng::GameObject* leaveButton = nullptr;
};
ReplayBar replayBar(eng::Scene& scene, bool arabic);

}  // namespace content
