// The names of the shared enumerations' values.
#include "game/core/types.h"

namespace game {

// Turns enumeration values into static strings that callers never free. The tables are indexed by
// the raw value, so their order must follow the enums in types.h: SETTING is 4 and picks the fifth
// name.
const char* name(SceneType v) {
    static const char* const names[] = {"TITLESCREEN", "SELECTSCREEN", "GAMESCENE",
                                        "DIFFICULTY",  "SETTING",      "HIGHSCORE",
                                        "INTRO",       "PAUSESCREEN",  "NONE"};
    return names[int(v)];
}

const char* name(LevelMode v) { return v == LevelMode::VivureVorira ? "VivureVorira" : "VivarIzozi"; }

const char* name(DiffcultyLevel v) {
    static const char* const names[] = {"EASY", "NORMAL", "HARD", "VERYHARD", "GRADUAL"};
    return names[int(v)];
}

const char* name(ControllerType v) {
    static const char* const names[] = {"PC", "Switch", "PS4", "XBOX"};
    return names[int(v)];
}

}  // namespace game
