// Resizing a frame to the window: a part comes out as in the whole, and reach finds every
// pixel that a change of the source can touch.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/platform/render/stretch.h"

using namespace eng;

namespace {

// Packs the rows without gaps, so pixel (x, y) of the result sits at y * toWidth() + x, the index
// the tests below use.
std::vector<std::uint32_t> whole(const Stretch& s, const Bitmap& from) {
    std::vector<std::uint32_t> out(std::size_t(s.toWidth()) * std::size_t(s.toHeight()));
    for (int y = 0; y < s.toHeight(); ++y)
        s.row(from, y, 0, s.toWidth(), out.data() + std::size_t(y) * std::size_t(s.toWidth()));
    return out;
}

// The box is half-open, and the same seed over the same box gives the same pixels, so a run can be
// repeated exactly.
void scribble(Bitmap& b, const PixelBox& box, std::uint32_t seed) {
    std::uint32_t* p = b.pixels();
    for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // The shift binds tighter than the or: the top 24 bits of the seed become the colour,
            // and alpha is forced to 0xff.
            p[y * b.width() + x] = 0xff000000u | seed >> 8;
        }
}

struct Sizes {
    int fromW, fromH, toW, toH;
};

TEST(Stretch, APartIsTheWholeAndReachCoversEveryChange) {
    // In turn: unchanged, slightly larger, smaller, exactly doubled, and widened with the height
    // kept.
    for (const Sizes& size : {Sizes{54, 96, 54, 96}, Sizes{54, 96, 61, 108}, Sizes{54, 96, 30, 53},
                              Sizes{54, 96, 108, 192}, Sizes{54, 96, 77, 96}}) {
        SCOPED_TRACE(std::to_string(size.toW) + "x" + std::to_string(size.toH));
        Stretch s;
        s.resize(size.fromW, size.fromH, size.toW, size.toH);
        Bitmap from(size.fromW, size.fromH);
        scribble(from, {0, 0, size.fromW, size.fromH}, 1);
        const auto before = whole(s, from);

        std::vector<std::uint32_t> part(std::size_t(size.toW));
        for (int y = 0; y < size.toH; y += 5) {
            // Columns 3 up to but not including toW - 2 are asked for, and the first lands at
            // part[0], hence the x - 3 below. For a width of 54 that is columns 3 to 51.
            s.row(from, y, 3, size.toW - 2, part.data());
            for (int x = 3; x < size.toW - 2; ++x)
                ASSERT_EQ(part[std::size_t(x - 3)], before[std::size_t(y * size.toW + x)]);
        }

        // Both extreme corners, a block inside, and one row across the full width; they fit
        // because each case starts from 54 x 96.
        for (const PixelBox& changed : {PixelBox{0, 0, 1, 1}, PixelBox{10, 20, 17, 31},
                                        PixelBox{53, 95, 54, 96}, PixelBox{0, 40, 54, 41}}) {
            // The change goes into a copy, so before stays the right reference for the next box.
            Bitmap after = from;
            scribble(after, changed, 7);
            const auto now = whole(s, after);
            const PixelBox reach = s.reach(changed);
            for (int y = 0; y < size.toH; ++y)
                for (int x = 0; x < size.toW; ++x) {
                    const std::size_t i = std::size_t(y * size.toW + x);
                    const bool inside =
                        x >= reach.x0 && x < reach.x1 && y >= reach.y0 && y < reach.y1;
                    // The check runs one way: a pixel inside reach may stay the same, but one
                    // outside it must not differ.
                    if (!inside) {
                        ASSERT_EQ(now[i], before[i]) << x << "," << y;
                    }
                }
        }
    }
}

TEST(Stretch, EqualSizesCopyThePixels) {
    Stretch s;
    s.resize(20, 10, 20, 10);
    Bitmap from(20, 10);
    scribble(from, {0, 0, 20, 10}, 3);
    EXPECT_EQ(whole(s, from), std::vector<std::uint32_t>(from.pixels(), from.pixels() + 200));
}

}  // namespace
