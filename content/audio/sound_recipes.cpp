// The recipes of every sound of the game: notes, waves and envelopes.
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
        // a soft whoosh as a drop starts to fall
        {"drop", {note(Waveform::Noise, 2500, 900, 0, 0.12, 0.12), note(Waveform::Sine, 500, 380, 0, 0.1, 0.15)}, 10},
        // growing into the Doredero, and shrinking back
        {"Transform In", {note(Waveform::Saw, 110, 440, 0, 0.45, 0.35), note(Waveform::Square, 220, 880, 0.1, 0.35, 0.2)}, 11},
        {"Transform Out", {note(Waveform::Saw, 440, 110, 0, 0.4, 0.35)}, 12},
        // the last seconds of the Doredero
        {"countdown", {note(Waveform::Square, 1000, 1000, 0, 0.08, 0.35)}, 13},
        // an amulet's spell beginning and fading
        {"Amulet In", {note(Waveform::Sine, 660, 1320, 0, 0.5, 0.4), note(Waveform::Triangle, 990, 1980, 0.1, 0.5, 0.25)}, 14},
        {"Amulet Out", {note(Waveform::Sine, 1320, 440, 0, 0.5, 0.35)}, 15},
        // the evil amulet's cackle
        {"Evil Laugh", {note(Waveform::Saw, 180, 140, 0, 0.15, 0.4), note(Waveform::Saw, 200, 150, 0.18, 0.15, 0.4),
                        note(Waveform::Saw, 220, 160, 0.36, 0.25, 0.4)}, 16},
        // the start prompt popping up
        {"Start Prompt", {note(Waveform::Triangle, 660, 990, 0, 0.15, 0.45), note(Waveform::Triangle, 990, 1320, 0.15, 0.2, 0.45)}, 9},
    };
}

}  // namespace content
