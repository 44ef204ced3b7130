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

// The bar along the top of a game played back: "Replay" or "Paused", the speed, and the
// pause, speed and leave buttons. The program hit-tests them itself: while a replay plays, the
// game's own widgets get none of the viewer's input.
struct ReplayBar {
    eng::GameObject* playing = nullptr;
    eng::GameObject* paused = nullptr;
    eng::TextLabel* speed = nullptr;
    eng::GameObject* pauseButton = nullptr;
    eng::GameObject* speedButton = nullptr;
    eng::GameObject* leaveButton = nullptr;
};
ReplayBar replayBar(eng::Scene& scene);

}  // namespace content
