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
    };
}

}  // namespace content
