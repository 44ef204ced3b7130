// Tests of synthesized clips: length, repeatability by seed, mixing, pitch, noise and envelopes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/platform/audio/clip_recipe.h"

namespace eng {
namespace {

// Builds recipes from a few notes, renders them with synthesize() and measures the resulting clip:
// its length, its sign changes, its value changes and its level at chosen times. note() fills in
// the fields that the tests share and leaves frequency and envelope at their defaults, which a
// test overrides where its measurement depends on them. Nothing is compared with stored audio; the
// expected numbers follow from the recipe and the sample rate.
Note note(Waveform wave, double start, double duration, float volume = 0.5f) {
    Note n;
    n.wave = wave;
    n.start = start;
    n.duration = duration;
    n.volume = volume;
    return n;
}

// Sign changes; a tone of f Hz over s seconds has about 2 f s of them.
int crossings(const Clip& clip) {
    int count = 0;
    const auto s = clip.samples();
    // Zero counts as positive, so a tone that lands exactly on 0 on its way through still gives
    // one change and not two.
    for (std::size_t i = 1; i < s.size(); ++i) count += (s[i - 1] < 0) != (s[i] < 0);
    return count;
}

// frames is the latest note end times 44100: a note from 0.1 s lasting 0.05 s gives 0.15 * 44100 =
// 6615, the silence before it included. A note with no length or a negative one adds nothing, not
// even its start time.
struct LengthCase {
    const char* what;
    std::vector<Note> notes;
    std::size_t frames;
};

TEST(Synthesize, ClipLastsUntilItsLastNoteEnds) {
    const LengthCase cases[] = {
        {"one note", {note(Waveform::Sine, 0.0, 0.25)}, 11025},
        {"late note", {note(Waveform::Square, 0.1, 0.05)}, 6615},
        {"overlap inside a longer note",
         {note(Waveform::Saw, 0.0, 0.2), note(Waveform::Noise, 0.05, 0.1)},
         8820},
        {"no notes", {}, 0},
        {"notes without length", {note(Waveform::Sine, 0.2, 0.0), note(Waveform::Sine, 0, -1)}, 0},
    };
    for (const auto& c : cases) {
        const Clip clip = synthesize({"coin", c.notes, 7});
        EXPECT_EQ(clip.frames(), c.frames) << c.what;
        EXPECT_DOUBLE_EQ(clip.duration(), double(c.frames) / kSampleRate) << c.what;
        EXPECT_EQ(clip.name(), "coin");
    }
}

TEST(Synthesize, SameRecipeGivesSameSamplesAndTheSeedOnlyMovesNoise) {
    ClipRecipe recipe{"thud", {note(Waveform::Noise, 0, 0.1), note(Waveform::Triangle, 0, 0.1)}, 3};
    // At 8000 Hz the 0.1 s of noise runs through about 800 values, so another seed cannot go
    // unnoticed.
    recipe.notes[0].startHz = recipe.notes[0].endHz = 8000;
    const Clip first = synthesize(recipe);
    const Clip again = synthesize(recipe);
    ASSERT_TRUE(std::ranges::equal(first.samples(), again.samples()));

    recipe.seed = 4;
    EXPECT_FALSE(std::ranges::equal(first.samples(), synthesize(recipe).samples()));
    // The noise is the first note; with it gone, only the triangle is left and the seed must not
    // matter.
    recipe.notes.erase(recipe.notes.begin());
    const Clip toneA = synthesize(recipe);
    recipe.seed = 5;
    EXPECT_TRUE(std::ranges::equal(toneA.samples(), synthesize(recipe).samples()));
}

TEST(Synthesize, OverlappingNotesAddUpAndLoudSumsStayWithinRange) {
    // Quiet on purpose: two notes at 0.2 reach at most 0.4, where the sum must still be exactly
    // double.
    const Clip one = synthesize({"a", {note(Waveform::Sine, 0, 0.1, 0.2f)}, 1});
    const Clip two = synthesize(
        {"b", {note(Waveform::Sine, 0, 0.1, 0.2f), note(Waveform::Sine, 0, 0.1, 0.2f)}, 1});
    for (std::size_t i = 0; i < one.frames(); ++i) {
        ASSERT_FLOAT_EQ(two.samples()[i], 2 * one.samples()[i]) << i;
    }

    ClipRecipe loud{"loud", {}, 1};
    // Eight square waves at full volume would add up to 8 without limiting.
    for (int i = 0; i < 8; ++i) loud.notes.push_back(note(Waveform::Square, 0, 0.1, 1.0f));
    const Clip limited = synthesize(loud);
    const auto s = limited.samples();
    const auto [low, high] = std::ranges::minmax(s);
    EXPECT_GE(low, -1.0f);
    EXPECT_LE(high, 1.0f);
    // The limit must hold the sum near full level, not merely make it quiet.
    EXPECT_GT(high, 0.95f);
}

// crossings is twice the mean frequency, as every note here lasts one second.
struct PitchCase {
    Waveform wave;
    double fromHz, toHz;
    int crossings;
};

TEST(Synthesize, FrequencyAndSweepSetThePitch) {
    const PitchCase cases[] = {
        {Waveform::Sine, 441, 441, 882},
        {Waveform::Square, 100, 100, 200},
        {Waveform::Saw, 300, 300, 600},
        // An even glide in pitch from 220 to 880 Hz averages 660 / ln 4 = 476 Hz.
        {Waveform::Triangle, 220, 880, 952},
        {Waveform::Sine, 880, 220, 952},
    };
    for (const auto& c : cases) {
        Note n = note(c.wave, 0, 1.0);
        n.startHz = c.fromHz;
        n.endHz = c.toHz;
        const int got = crossings(synthesize({"tone", {n}, 1}));
        // One percent leaves room for a crossing gained or lost at the ends and for the rounded
        // mean: about 9 of 952.
        EXPECT_NEAR(got, c.crossings, c.crossings * 0.01) << c.fromHz << " -> " << c.toHz;
    }
}

TEST(Synthesize, NoiseChangesValueOncePerPeriod) {
    for (const double hz : {441.0, 44100.0}) {
        Note n = note(Waveform::Noise, 0, 1.0);
        n.startHz = n.endHz = hz;
        // A flat envelope at full level. A moving one would alter every sample, and each would
        // count as a new noise value.
        n.envelope = {0, 0, 1, 0};
        const Clip hiss = synthesize({"hiss", {n}, 9});
        const auto s = hiss.samples();
        int changes = 0;
        // At 44100 Hz the period is one sample, so nearly every neighbouring pair must differ; at
        // 441 Hz a value is held for 100 samples.
        for (std::size_t i = 1; i < s.size(); ++i) changes += s[i] != s[i - 1];
        EXPECT_NEAR(changes, hz, hz * 0.01) << hz;
    }
}

TEST(Synthesize, EnvelopeShapesTheLevel) {
    // A square wave's magnitude is the envelope itself.
    Note n = note(Waveform::Square, 0, 0.5, 0.6f);
    // Rises to the note's 0.6 in 0.1 s, falls to half of that, 0.3, by 0.2 s, holds, and fades to
    // 0 over the last 0.1 s. At 0.15 s it is midway between 0.6 and 0.3, hence 0.45; at 0.45 s the
    // fade is half done, hence 0.15.
    n.envelope = {0.1, 0.1, 0.5, 0.1};
    const Clip clip = synthesize({"whistle", {n}, 1});
    const struct {
        double t;
        float level;
    } points[] = {{0.0, 0.0f}, {0.05, 0.3f},  {0.1, 0.6f},   {0.15, 0.45f},
                  {0.3, 0.3f}, {0.45, 0.15f}, {0.4999, 0.0f}};
    for (const auto& p : points) {
        // Cutting down to a whole sample is harmless: the steepest part moves by about 0.00014 a
        // sample, far below the 0.002 allowed.
        const auto at = std::size_t(p.t * kSampleRate);
        EXPECT_NEAR(std::fabs(clip.samples()[at]), p.level, 0.002) << "t=" << p.t;
    }
}

}  // namespace
}  // namespace eng
