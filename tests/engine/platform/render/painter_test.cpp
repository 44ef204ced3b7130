// Tests of the software painter: sprite placement, turns and mirrors, clipping, tints, rectangles.
#include "engine/platform/render/painter.h"

#include <gtest/gtest.h>

#include <span>

#include "tests/engine/platform/render/pixels.h"

namespace eng {
namespace {

using test::Argb;
using test::argb;

// Pixels are packed as 0xAARRGGBB. These are opaque, so the premultiplied and plain values are the
// same.
constexpr std::uint32_t kRed = 0xffff0000, kGreen = 0xff00ff00, kBlue = 0xff0000ff,
                        kYellow = 0xffffff00;
const Argb kBlack{255, 0, 0, 0};

// 40 x 20, a different colour in each quarter, so any wrong turn or mirror shows.
Bitmap quarters() {
    Bitmap image(40, 20);
    std::uint32_t* p = image.pixels();
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 40; ++x) {
            // Rows are indexed with a stride equal to the width, 40, with no padding between them.
            p[y * 40 + x] = y < 10 ? (x < 20 ? kRed : kGreen) : (x < 20 ? kBlue : kYellow);
        }
    }
    return image;
}

struct Placement {
    const char* name;
    SpriteTransform at;
    // Colours 5 px in from the centre towards the upper-left, upper-right, lower-left and
    // lower-right of the target.
    std::uint32_t upperLeft, upperRight, lowerLeft, lowerRight;
};

class SpritePlacement : public testing::TestWithParam<Placement> {};

// Samples one pixel in each quarter around the centre. The offsets -5 and +4 are symmetric: for a
// centre at 50 they pick pixels 45 and 54, whose middles, 45.5 and 54.5, both lie 4.5 away. That
// is also within the 10 px half-height of the image, so the probes stay inside it after a quarter
// turn. The tolerance of 2 leaves room for filtering.
TEST_P(SpritePlacement, QuartersLandWhereTheTransformPutsThem) {
    const Placement& c = GetParam();
    Bitmap target(100, 100);
    Painter painter(target);
    painter.clear({0, 0, 0, 1});
    painter.drawImage(quarters(), c.at);

    // Truncates, so the doubled case at 40.5 probes columns 35 and 44, still well inside its 80 px
    // width.
    const int cx = int(c.at.centre.x), cy = int(c.at.centre.y);
    EXPECT_TRUE(argb(target.pixel(cx - 5, cy - 5)).near(argb(c.upperLeft), 2))
        << argb(target.pixel(cx - 5, cy - 5));
    EXPECT_TRUE(argb(target.pixel(cx + 4, cy - 5)).near(argb(c.upperRight), 2))
        << argb(target.pixel(cx + 4, cy - 5));
    EXPECT_TRUE(argb(target.pixel(cx - 5, cy + 4)).near(argb(c.lowerLeft), 2))
        << argb(target.pixel(cx - 5, cy + 4));
    EXPECT_TRUE(argb(target.pixel(cx + 4, cy + 4)).near(argb(c.lowerRight), 2))
        << argb(target.pixel(cx + 4, cy + 4));
}

// The mirrored quarter turn fixes the order of operations: scale first, then rotation. Mirroring
// gives green, red over yellow, blue; turning that counter-clockwise brings its right half to the
// top, giving red, blue over green, yellow. Turning first would give yellow, green over blue, red.
// The names become test name suffixes, so they must be unique and hold only letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Painter, SpritePlacement,
    testing::Values(
        Placement{"upright", {{50, 50}}, kRed, kGreen, kBlue, kYellow},
        Placement{"mirrored", {{50, 50}, 0, {-1, 1}}, kGreen, kRed, kYellow, kBlue},
        Placement{"flipped", {{50, 50}, 0, {1, -1}}, kBlue, kYellow, kRed, kGreen},
        // Counter-clockwise: the texture's right half turns to the top.
        Placement{"quarterTurn", {{50, 50}, 90}, kGreen, kYellow, kRed, kBlue},
        Placement{"quarterTurnMirrored", {{50, 50}, 90, {-1, 1}}, kRed, kBlue, kGreen, kYellow},
        Placement{"clockwiseTurn", {{50, 50}, -90}, kBlue, kRed, kYellow, kGreen},
        Placement{"halfTurn", {{50, 50}, 180}, kYellow, kBlue, kGreen, kRed},
        // Scaled up, the quarters still meet at the centre, off a half-pixel position.
        Placement{"doubled", {{40.5f, 60.5f}, 0, {2, 2}}, kRed, kGreen, kBlue, kYellow}),
    [](const auto& info) { return std::string(info.param.name); });

// The 40 x 20 image at scale 2 by -1.5 is 80 x 30 around (50, 50): columns 10 to 89 and rows 35 to
// 64. The negative scale flips the image but its size follows the magnitude.
TEST(Painter, SpriteCoversItsScaledSizeAndNoMore) {
    Bitmap target(100, 100);
    Painter painter(target);
    painter.clear({0, 0, 0, 1});
    painter.drawImage(quarters(), {{50, 50}, 0, {2, -1.5f}});

    // Everything is opaque: look for colour, counting edge pixels at least half covered.
    int left = 100, right = -1, top = 100, bottom = -1;
    // The bounds start inverted, so a sprite that draws nothing fails the checks below instead of
    // passing by accident.
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 100; ++x) {
            const Argb c = argb(target.pixel(x, y));
            if (std::max({c.r, c.g, c.b}) < 128) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, y), bottom = std::max(bottom, y);
        }
    }
    EXPECT_EQ(left, 10);
    EXPECT_EQ(right, 89);
    EXPECT_EQ(top, 35);
    EXPECT_EQ(bottom, 64);
}

// The first sprite spans -20 to 20 by -10 to 10, so its last visible pixel is (19, 9) and (20, 10)
// must stay black. The turned sprite does not disturb either: measured across its short side, (20,
// 10) is about 19 px from its centre, beyond its half-height of 10.
TEST(Painter, SpritesPartlyOffTheImageAreClipped) {
    Bitmap target(30, 30);
    Painter painter(target);
    painter.clear({0, 0, 0, 1});
    painter.drawImage(quarters(), {{0, 0}});        // only its lower-right quarter shows
    painter.drawImage(quarters(), {{500, -300}});   // entirely outside
    painter.drawImage(quarters(), {{29, 29}, 45});  // rotated across the corner

    EXPECT_EQ(target.pixel(0, 0), kYellow);
    EXPECT_EQ(target.pixel(19, 9), kYellow);
    EXPECT_TRUE(argb(target.pixel(20, 10)).near(kBlack, 0));
    EXPECT_FALSE(argb(target.pixel(29, 29)).near(kBlack, 0));
}

struct Multiply {
    const char* name;
    Color multiplier;
    Argb expected;  // a red texel over black
};

class ColourMultiplier : public testing::TestWithParam<Multiply> {};

// Each channel of the texel is scaled by its own multiplier and by alpha, then laid over opaque
// black, which adds no colour and keeps the result's alpha at 255. Tinted and faded red is 255 *
// 0.5 * 0.5, about 64. The tolerance of 1 covers rounding.
TEST_P(ColourMultiplier, ScalesTheTextureOverTheBackground) {
    Bitmap texture(4, 4);
    std::fill_n(texture.pixels(), 16, 0xffff0000u);
    Bitmap target(8, 8);
    Painter painter(target);
    painter.clear({0, 0, 0, 1});
    // The sprite covers pixels 2 to 5 each way, so the pixel read at (4, 4) is an inner one, away
    // from the edges.
    painter.drawImage(texture, {{4, 4}}, GetParam().multiplier);
    EXPECT_TRUE(argb(target.pixel(4, 4)).near(GetParam().expected, 1)) << argb(target.pixel(4, 4));
}

INSTANTIATE_TEST_SUITE_P(Painter, ColourMultiplier,
                         testing::Values(Multiply{"white", {1, 1, 1, 1}, {255, 255, 0, 0}},
                                         Multiply{"halfFaded", {1, 1, 1, 0.5f}, {255, 128, 0, 0}},
                                         Multiply{"invisible", {1, 1, 1, 0}, {255, 0, 0, 0}},
                                         Multiply{"darkened", {0.5f, 1, 1, 1}, {255, 128, 0, 0}},
                                         Multiply{
                                             "tintedAndFaded", {0.5f, 0, 0, 0.5f}, {255, 64, 0, 0}},
                                         // Green tint on pure red: nothing of red survives.
                                         Multiply{"otherChannel", {0, 1, 0, 1}, {255, 0, 0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The target is never cleared here: texture and tints are opaque, so each draw replaces the one
// before and every check sees only the latest.
TEST(Painter, TintFollowsTextureChangesAndManyTints) {
    Bitmap texture(4, 4);
    std::fill_n(texture.pixels(), 16, 0xffffffffu);
    Bitmap target(8, 8);
    Painter painter(target);
    const Color halfRed{0.5f, 0, 0, 1};
    painter.drawImage(texture, {{4, 4}}, halfRed);
    EXPECT_TRUE(argb(target.pixel(4, 4)).near({255, 128, 0, 0}, 1));

    // More tints than are kept, then the first again: the reused slot must be rebuilt.
    for (float g : {0.1f, 0.2f, 0.3f, 0.4f, 0.6f})
        painter.drawImage(texture, {{4, 4}}, {0, g, 0, 1});
    // A slot still holding the last green tint would show up as a green of about 153 instead of
    // the red of 128.
    painter.drawImage(texture, {{4, 4}}, halfRed);
    EXPECT_TRUE(argb(target.pixel(4, 4)).near({255, 128, 0, 0}, 1)) << argb(target.pixel(4, 4));

    // New pixels in the texture show through the same tint.
    std::fill_n(texture.pixels(), 16, 0xff000000u);
    // The texture was rewritten in place, at the same address and size, so those alone cannot tell
    // the painter that a tinted copy is out of date. A stale copy would still give red 128.
    painter.drawImage(texture, {{4, 4}}, halfRed);
    EXPECT_TRUE(argb(target.pixel(4, 4)).near(kBlack, 0)) << argb(target.pixel(4, 4));
}

TEST(Painter, ClearReplacesAndFillRectBlends) {
    Bitmap target(10, 10);
    Painter painter(target);
    painter.clear({1, 1, 1, 1});
    painter.clear({0, 0, 1, 0.5f});  // replaces, so no white shows through
    // Premultiplied, half-clear blue is 128 in both alpha and blue. Blending over the white would
    // have left alpha at 255.
    EXPECT_TRUE(argb(target.pixel(0, 0)).near({128, 0, 0, 128}, 1)) << argb(target.pixel(0, 0));

    painter.clear({0, 0, 0, 1});
    // The rectangle is x, y, width, height: columns 2 to 5 and rows 2 to 4. The checks take its
    // first and last pixels, then the neighbours just past the right and bottom edges.
    painter.fillRect({2, 2, 4, 3}, {1, 0, 0, 0.5f});
    EXPECT_TRUE(argb(target.pixel(2, 2)).near({255, 128, 0, 0}, 1));
    EXPECT_TRUE(argb(target.pixel(5, 4)).near({255, 128, 0, 0}, 1));
    EXPECT_TRUE(argb(target.pixel(6, 4)).near(kBlack, 0));
    EXPECT_TRUE(argb(target.pixel(5, 5)).near(kBlack, 0));
}

// Both painters stay alive throughout, so the outer one has to see what the inner one has drawn so
// far, including the second clear made after the canvas was already used as a source.
TEST(Painter, AnImageDrawnIntoCanBeDrawnFrom) {
    Bitmap canvas(10, 10);
    Painter inner(canvas);
    inner.clear({0, 1, 0, 1});
    Bitmap target(10, 10);
    Painter outer(target);
    outer.drawImage(canvas, {{5, 5}});
    EXPECT_EQ(target.pixel(5, 5), kGreen);
    inner.clear({0, 0, 1, 1});
    outer.drawImage(canvas, {{5, 5}}, {1, 1, 1, 1});
    EXPECT_EQ(target.pixel(5, 5), kBlue);
}

// A clip box only decides which pixels are touched: inside it they come out as without one,
// and every pixel a draw changes lies within its reach.
TEST(Painter, AClippedDrawIsTheUnclippedOneInsideTheBoxAndNothingOutside) {
    Bitmap texture = quarters();
    // Halves all four channels in one shift; the mask drops the bit that slides in from the
    // neighbouring channel. Red 0xffff0000 becomes 0x7f7f0000, still valid premultiplied since no
    // colour exceeds alpha. 800 is 40 * 20 pixels.
    for (std::uint32_t& p : std::span(texture.pixels(), 800))
        p = (p >> 1) & 0x7f7f7f7fu;  // half clear
    struct Draw {
        SpriteTransform at;
        Color tint;
    };
    // A fractional position, a plain turn, a turn with mirror, uneven scale and tint, and a sprite
    // hanging over the lower-left corner.
    const Draw draws[] = {{{{31.4f, 17.2f}, 0, {1, 1}}, {}},
                          {{{30, 20}, 33, {1, 1}}, {}},
                          {{{25.5f, 22.5f}, -71, {-1.7f, 0.6f}}, {1, 0.5f, 0.5f, 0.7f}},
                          {{{2, 38}, 10, {1.2f, 1.2f}}, {}}};
    // The whole canvas, an inner box, a single column, a single row, and a box that runs past the
    // canvas on the right and bottom. The far edges are exclusive.
    const PixelBox clips[] = {
        {0, 0, 60, 40}, {13, 9, 29, 27}, {30, 0, 31, 40}, {0, 21, 60, 22}, {50, 30, 70, 50}};
    for (const Draw& d : draws)
        for (const PixelBox& clip : clips) {
            Bitmap whole(60, 40), clipped(60, 40);
            Painter(whole).clear({0.2f, 0.3f, 0.4f, 1});
            Painter(clipped).clear({0.2f, 0.3f, 0.4f, 1});
            // Copied after the clear and before any draw, as the reference for pixels that must
            // not change.
            const Bitmap background = whole;
            Painter all(whole);
            all.drawImage(texture, d.at, d.tint);
            all.fillRect({3.4f, 5.6f, 20.2f, 9.7f}, {1, 1, 1, 0.3f});
            // Repeats the same two draws in the same order; the translucent rectangle blends over
            // the sprite, so the order affects the result.
            Painter part(clipped, clip);
            part.drawImage(texture, d.at, d.tint);
            part.fillRect({3.4f, 5.6f, 20.2f, 9.7f}, {1, 1, 1, 0.3f});
            // Joins the boxes of both draws, because the comparison below sees only their combined
            // result. The rectangle runs from 3.4 to 23.6 across, so partly covered edge columns
            // count too.
            const PixelBox reach =
                all.reach(texture, d.at).unite(all.reach(PixelRect{3.4f, 5.6f, 20.2f, 9.7f}));
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 60; ++x) {
                    const bool inClip = x >= clip.x0 && x < clip.x1 && y >= clip.y0 && y < clip.y1;
                    const bool inReach =
                        x >= reach.x0 && x < reach.x1 && y >= reach.y0 && y < reach.y1;
                    // Compared exactly, with no tolerance: clipping may not alter even the
                    // rounding of an edge pixel. The assertion stops at the first mismatch rather
                    // than reporting thousands.
                    ASSERT_EQ(clipped.pixel(x, y),
                              inClip ? whole.pixel(x, y) : background.pixel(x, y))
                        << x << "," << y;
                    // Checked one way only: the reach may be larger than the changed area, never
                    // smaller.
                    if (!inReach) {
                        ASSERT_EQ(whole.pixel(x, y), background.pixel(x, y)) << x << "," << y;
                    }
                }
        }
}

}  // namespace
}  // namespace eng
