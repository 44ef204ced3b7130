/*
 * Resamples a bitmap to another size bilinearly, a row at a time. The sizes are turned once into
 * tables of taps, two source pixels and a weight for each result column and row, which the other
 * methods only read. So resize comes first, and the bitmap given to row must have the source size
 * it was told.
 */
#include "engine/platform/render/stretch.h"

#include <algorithm>
#include <cmath>

#include "engine/platform/render/pixel_math.h"

namespace eng {

// Going from 4 to 8, pixel 1 lies at 1.5 * 4 / 8 - 0.5 = 0.25: taps 0 and 1, weight 64. Pixel 7
// would lie at 3.25, is clamped to 3 and reads pixel 3 twice.
void Stretch::taps(int from, int to, std::vector<Tap>& out) {
    out.resize(std::size_t(std::max(to, 0)));
    for (int i = 0; i < to; ++i) {
        // the result pixel's centre, in source pixels whose centres sit on whole numbers
        const double at = std::clamp((i + 0.5) * from / to - 0.5, 0.0, double(from - 1));
        const int first = int(std::floor(at));
        // Rounding can give a weight of 256, which lerp accepts as wholly the second pixel.
        out[std::size_t(i)] = {first, std::min(first + 1, from - 1),
                               std::uint32_t(std::lround((at - first) * 256))};
    }
}

void Stretch::resize(int fromWidth, int fromHeight, int toWidth, int toHeight) {
    if (fromWidth == fromW_ && fromHeight == fromH_ && toWidth == this->toWidth() &&
        toHeight == this->toHeight())
        return;
    fromW_ = fromWidth;
    fromH_ = fromHeight;
    taps(fromWidth, toWidth, columns_);
    taps(fromHeight, toHeight, rows_);
}

PixelBox Stretch::reach(const PixelBox& source) const {
    // Taps only move forward along a row, so the pixels reading a span of the source are one
    // span of the result.
    auto span = [](const std::vector<Tap>& taps, int lo, int hi, int& outLo, int& outHi) {
        auto reads = [&](const Tap& t) { return t.second >= lo && t.first < hi; };
        const auto first = std::find_if(taps.begin(), taps.end(), reads);
        const auto last = std::find_if(taps.rbegin(), taps.rend(), reads);
        // With no match this gives the table's size and the line below gives 0, so the span comes
        // out empty.
        outLo = int(first - taps.begin());
        outHi = int(taps.rend() - last);
    };
    PixelBox out;
    span(columns_, source.x0, source.x1, out.x0, out.x1);
    span(rows_, source.y0, source.y1, out.y0, out.y1);
    return out.empty() ? PixelBox{} : out;
}

void Stretch::row(const Bitmap& from, int y, int x0, int x1, std::uint32_t* out) const {
    const std::uint32_t* pixels = from.pixels();
    const Tap& down = rows_[std::size_t(y)];
    const std::uint32_t* upper = pixels + std::size_t(down.first) * std::size_t(fromW_);
    const std::uint32_t* lower = pixels + std::size_t(down.second) * std::size_t(fromW_);
    // At equal sizes every tap lands on its own pixel with weight 0, so a copy gives the same
    // result.
    if (toWidth() == fromW_ && toHeight() == fromH_) {
        std::copy(upper + x0, upper + x1, out);
        return;
    }
    // Output starts at out[0] for column x0, so out needs room for x1 - x0 pixels.
    for (int x = x0; x < x1; ++x) {
        const Tap& across = columns_[std::size_t(x)];
        const std::uint32_t top =
            pixel::lerp(upper[across.first], upper[across.second], across.weight);
        const std::uint32_t bottom =
            pixel::lerp(lower[across.first], lower[across.second], across.weight);
        *out++ = pixel::lerp(top, bottom, down.weight);
    }
}

}  // namespace eng
