// Every screen of the game by build index and name: the one table that the navigation, the
// scene registry and the settings' buttons read.
#pragma once

namespace game {

struct ScreenEntry {
    int index;
    const char* name;
};

namespace screens {

inline constexpr ScreenEntry kFirst{0, "First"};  // its animation opens the title
inline constexpr ScreenEntry kTitle{1, "Title"};
inline constexpr ScreenEntry kModeSelection{2, "Mode Selection"};
inline constexpr ScreenEntry kDifficulty{3, "Difficulty"};
inline constexpr ScreenEntry kVivureVorira{4, "Zureza Zozezi"};
inline constexpr ScreenEntry kVivarIzozi{5, "Dodoz Udozi"};
inline constexpr ScreenEntry kPause{6, "Pause"};  // added on top of a game
inline constexpr ScreenEntry kSettings{7, "Settings"};
inline constexpr ScreenEntry kLeaderboard{8, "Leaderboard"};
inline constexpr ScreenEntry kTutorial{9, "Tutorial"};             // added on top of a game
inline constexpr ScreenEntry kAgreement{10, "Sign-in Agreement"};  // added on top of the settings
inline constexpr ScreenEntry kShop{11, "Shop"};
inline constexpr ScreenEntry kAppleSignIn{12, "Apple Sign-in"};
inline constexpr ScreenEntry kDemo{20, "Demo"};  // the engine's showcase, outside the game

inline constexpr ScreenEntry kAll[] = {
    kFirst,    kTitle,       kModeSelection, kDifficulty, kVivureVorira, kVivarIzozi,  kPause,
    kSettings, kLeaderboard, kTutorial,      kAgreement,  kShop,         kAppleSignIn, kDemo,
};

}  // namespace screens

}  // namespace game
