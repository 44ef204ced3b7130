#include "content/audio/sound_recipes.h"

namespace content {

using eng::Note;
using eng::Waveform;

namespace {

Note note(Waveform wave, double startHz, double endHz, double start, double duration,
          float volume) {
    Note n;
    n.wave = wave;
    n.startHz = startHz;
    n.endHz = endHz;
    n.start = start;
    n.duration = duration;
    n.volume = volume;
    return n;
}

}  // namespace

std::vector<eng::ClipRecipe> soundRecipes() {
    return {
        // a bright rising chirp when a fruit is eaten
        {"eat", {note(Waveform::Square, 660, 1320, 0, 0.09, 0.35), note(Waveform::Sine, 1320, 1760, 0.06, 0.08, 0.4)}, 1},
        // a dull thud when an obstacle hits
        {"hurt", {note(Waveform::Noise, 180, 60, 0, 0.18, 0.6), note(Waveform::Sine, 140, 70, 0, 0.2, 0.6)}, 2},
        // a short click for buttons
        {"click", {note(Waveform::Triangle, 900, 700, 0, 0.05, 0.5)}, 3},
        // the referee's whistle when the last fruit of a Dodoz Udozi game has dropped
        {"Finish Whistle", {note(Waveform::Sine, 2100, 2300, 0, 0.25, 0.45), note(Waveform::Sine, 2300, 2100, 0.3, 0.5, 0.45)}, 4},
        // a little fanfare for a won game
        {"Vectory", {note(Waveform::Square, 523, 523, 0, 0.12, 0.3), note(Waveform::Square, 659, 659, 0.12, 0.12, 0.3),
                     note(Waveform::Square, 784, 784, 0.24, 0.12, 0.3), note(Waveform::Square, 1047, 1047, 0.36, 0.4, 0.3)}, 5},
        // coins going into the till
        {"Cash Register", {note(Waveform::Triangle, 1568, 1568, 0, 0.08, 0.4), note(Waveform::Triangle, 2093, 2093, 0.08, 0.25, 0.4),
                           note(Waveform::Noise, 6000, 6000, 0, 0.05, 0.15)}, 6},
        // an item put to use
        {"Item Clicked", {note(Waveform::Sine, 880, 1320, 0, 0.12, 0.5)}, 7},
        // a button that has nothing to do
        {"Disabled Button", {note(Waveform::Square, 220, 180, 0, 0.12, 0.3)}, 8},
        // the start prompt popping up
        {"Start Prompt", {note(Waveform::Triangle, 660, 990, 0, 0.15, 0.45), note(Waveform::Triangle, 990, 1320, 0.15, 0.2, 0.45)}, 9},
    };
}

}  // namespace content
