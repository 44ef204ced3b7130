// Tests of text: Arabic shaped, alignment, digits in Arabic, wrapping, spacing, the label cache.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/platform/render/text_label_cache.h"
#include "engine/platform/render/text_renderer.h"
#include "tests/engine/platform/render/pixels.h"

namespace eng {
namespace {

using test::Ink;
using test::inkOf;

const std::string kSalam = "سلام";
const std::string kScore = "النتيجة";

TextStyle box(int width, int height, TextAlign align, float size = 32) {
    TextStyle style;
    style.sizePx = size;
    style.boxWidth = width;
    style.boxHeight = height;
    style.align = align;
    return style;
}

Ink inkOfText(TextRenderer& renderer, const std::string& text, const TextStyle& style) {
    Bitmap image;
    renderer.render(text, style, image);
    EXPECT_EQ(image.width(), style.boxWidth);
    EXPECT_EQ(image.height(), style.boxHeight);
    return inkOf(image);
}

TEST(TextRenderer, ArabicIsShapedIntoJoinedForms) {
    TextRenderer renderer;
    const TextStyle style = box(400, 80, TextAlign::MiddleLeft);
    // Alone, each letter takes its wide isolated form; joined, the word is much narrower.
    float isolated = 0;
    for (const char* letter : {"س", "ل", "ا", "م"})
        isolated += renderer.measureWidth(letter, style);
    const float joined = renderer.measureWidth(kSalam, style);
    EXPECT_GT(joined, 0);
    EXPECT_LT(joined, isolated * 0.9f) << joined << " vs " << isolated;

    // Lam followed by alef joins into one narrower ligature: ink differs from the separated
    // letters by more than the space between them.
    const Ink word = inkOfText(renderer, kSalam, style);
    const Ink spaced = inkOfText(renderer, "س ل ا م", style);
    const float spaces = 3 * renderer.measureWidth(" ", style);
    EXPECT_GT(spaced.width() - word.width(), spaces + 0.1f * float(word.width()));
}

struct Placement {
    const char* name;
    std::string text;
    TextAlign align;
    // Expected share of the free space left of and above the ink: 0, 0.5 or 1.
    double across, down;
};

class TextAlignment : public testing::TestWithParam<Placement> {};

TEST_P(TextAlignment, InkSitsWhereTheAlignmentSaysPhysically) {
    const Placement& c = GetParam();
    TextRenderer renderer;
    const int width = 360, height = 180;
    const Ink ink = inkOfText(renderer, c.text, box(width, height, c.align));
    ASSERT_FALSE(ink.empty());
    // Side bearings leave a few pixels between the ink and the box's sides.
    EXPECT_NEAR(ink.left, (width - ink.width()) * c.across, 6) << ink.left << ".." << ink.right;
    // Fonts reserve room above and below the letters (Arabic more), so vertically the ink
    // only has to sit in the right third of the box.
    const double middle = (ink.top + ink.bottom) / 2.0 / height;
    EXPECT_NEAR(middle, 1.0 / 6 + c.down * 2 / 3, 1.0 / 6) << ink.top << ".." << ink.bottom;
}

INSTANTIATE_TEST_SUITE_P(
    TextRenderer, TextAlignment,
    testing::Values(Placement{"englishUpperLeft", "Score", TextAlign::UpperLeft, 0, 0},
                    Placement{"englishMiddleCenter", "Score", TextAlign::MiddleCenter, 0.5, 0.5},
                    Placement{"englishLowerRight", "Score", TextAlign::LowerRight, 1, 1},
                    Placement{"englishMiddleRight", "Score", TextAlign::MiddleRight, 1, 0.5},
                    Placement{"arabicMiddleRight", kSalam, TextAlign::MiddleRight, 1, 0.5},
                    Placement{"arabicUpperRight", kSalam, TextAlign::UpperRight, 1, 0},
                    // Left stays left for right-to-left text too.
                    Placement{"arabicLowerLeft", kSalam, TextAlign::LowerLeft, 0, 1},
                    Placement{"arabicUpperCenter", kSalam, TextAlign::UpperCenter, 0.5, 0},
                    Placement{"mixedMiddleLeft", kScore + " 120", TextAlign::MiddleLeft, 0, 0.5}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextRenderer, DigitsInArabicSitLeftOfTheWords) {
    TextRenderer renderer;
    const TextStyle style = box(400, 80, TextAlign::MiddleRight);
    Bitmap word, mixed;
    renderer.render(kScore, style, word);
    renderer.render(kScore + " 120", style, mixed);
    const Ink wordInk = inkOf(word), mixedInk = inkOf(mixed);
    ASSERT_FALSE(wordInk.empty());
    // The paragraph reads right to left: the word keeps the right edge, the number follows
    // it on the left.
    EXPECT_NEAR(mixedInk.right, wordInk.right, 1);
    EXPECT_LT(mixedInk.left, wordInk.left - 20);
    int differing = 0;
    for (int y = 0; y < 80; ++y) {
        for (int x = wordInk.left + 2; x < 400; ++x) {
            differing += std::abs(int(word.pixel(x, y) >> 24) - int(mixed.pixel(x, y) >> 24)) > 64;
        }
    }
    EXPECT_LT(differing, 10) << "the Arabic word moved";
}

TEST(TextRenderer, LongTextWrapsInsideTheBoxAndIsClipped) {
    TextRenderer renderer;
    const TextStyle style = box(150, 200, TextAlign::UpperLeft, 24);
    const Ink one = inkOfText(renderer, "Catch", style);
    const Ink many = inkOfText(renderer, "Catch the falling fruit in three lanes", style);
    EXPECT_GT(many.bottom - many.top, 3 * (one.bottom - one.top));
    EXPECT_LE(many.right, 149);

    const Ink clipped = inkOfText(renderer, "Catch the falling fruit in three lanes",
                                  box(150, 40, TextAlign::UpperLeft, 24));
    EXPECT_LE(clipped.bottom, 39);
}

TEST(TextRenderer, WordSpacingIsInHundredthsOfTheFontSize) {
    TextRenderer renderer;
    TextStyle style = box(600, 60, TextAlign::UpperLeft, 40);
    const float plain = renderer.measureWidth("one two three", style);
    style.wordSpacing = 50;  // 20 px after each of the two spaces
    EXPECT_NEAR(renderer.measureWidth("one two three", style) - plain, 40, 1.5);
    EXPECT_NEAR(renderer.measureWidth("onetwo", style),
                renderer.measureWidth("onetwo", box(600, 60, TextAlign::UpperLeft, 40)), 0.01);
}

TEST(TextRenderer, ColourAndAlphaAreBakedPremultiplied) {
    TextRenderer renderer;
    TextStyle style = box(200, 80, TextAlign::MiddleCenter, 60);
    style.colour = {1, 0, 0, 0.5f};
    Bitmap image;
    renderer.render("H", style, image);
    const std::uint32_t* p = image.pixels();
    const std::uint32_t sample =
        *std::max_element(p, p + 200 * 80, [](auto a, auto b) { return (a >> 24) < (b >> 24); });
    const int densest = int(sample >> 24);
    EXPECT_NEAR(densest, 128, 1);
    EXPECT_NEAR(int(sample >> 16 & 0xff), 128, 1);
    EXPECT_EQ(sample & 0xffff, 0u);
}

TEST(TextLabelCache, RendersAgainOnlyWhenTextOrStyleChanges) {
    TextRenderer renderer;
    TextLabelCache label(renderer);
    const TextStyle style = box(200, 60, TextAlign::MiddleCenter);
    const Bitmap* first = &label.render("120", style);
    const Ink firstInk = inkOf(*first);
    EXPECT_EQ(&label.render("120", style), first);
    EXPECT_EQ(label.renderCount(), 1);

    EXPECT_NE(inkOf(label.render("12000", style)).width(), firstInk.width());
    EXPECT_EQ(label.renderCount(), 2);

    TextStyle red = style;
    red.colour = {1, 0, 0, 1};
    const Bitmap& recoloured = label.render("12000", red);
    EXPECT_EQ(label.renderCount(), 3);
    const Ink ink = inkOf(recoloured);
    bool anyRed = false;
    for (int x = ink.left; x <= ink.right; ++x) {
        const std::uint32_t p = recoloured.pixel(x, (ink.top + ink.bottom) / 2);
        anyRed |= (p >> 24) > 200 && (p & 0xffff) == 0;
    }
    EXPECT_TRUE(anyRed);
    label.render("12000", red);
    EXPECT_EQ(label.renderCount(), 3);

    TextStyle bigger = red;
    bigger.boxWidth = 300;
    EXPECT_EQ(label.render("12000", bigger).width(), 300);
    EXPECT_EQ(label.renderCount(), 4);
}

}  // namespace
}  // namespace eng
