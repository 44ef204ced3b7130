// The shared enumerations, item caps and language codes.
#pragma once

namespace game {

// The shared enumerations, with the values the save file, the screens and the driver use.
enum class SceneType {
    TITLESCREEN,
    SELECTSCREEN,
    GAMESCENE,
    DIFFICULTY,
    SETTING,
    HIGHSCORE,
    INTRO,
    PAUSESCREEN,
    NONE
};
enum class LevelMode { VivureVorira, VivarIzozi };
enum class DiffcultyLevel { EASY, NORMAL, HARD, VERYHARD, GRADUAL };
enum class CollectableType {
    item1,
    item2,
    item3,
    obstacle1,
    obstacle2,
    obstacle3,
    luckyAmulet,
    evilAmulet
};
enum class ItemType { YUMBLER_FRUIT, CRUNCHER_FRUIT, LUKCY_AMULET };

// The most of each item a player may hold: the shop sells up to these, and a save file that
// claims more is read as holding these.
inline constexpr int kMaxYumblerFruits = 5;
inline constexpr int kMaxCruncherFruits = 1;
inline constexpr int kMaxLuckyAmulets = 3;
enum class ControllerType { PC, Switch, PS4, XBOX };
enum class PlayerControls { KEYBOARD, JOYSTICK, TOUCH };

// Language codes: 2 is Arabic; every other value reads as English.
inline constexpr int kArabic = 2;
inline constexpr int kEnglish = 1;

// Whether the language is written right to left, which decides every side, mirror and
// language variant the screens show.
constexpr bool rightToLeft(int language) {
    return language == kArabic;
}
// The word spacing of a label that sets none of its own, in hundredths of its font size:
// English words stand a little apart, Arabic ones as they are written.
constexpr float defaultWordSpacing(bool rightToLeft) {
    return rightToLeft ? 0 : 8;
}

const char* name(SceneType v);
const char* name(LevelMode v);
const char* name(DiffcultyLevel v);
const char* name(ControllerType v);

}  // namespace game
