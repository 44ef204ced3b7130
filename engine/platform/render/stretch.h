// Resizing a finished frame to the size it is shown at, a part at a time.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/platform/render/bitmap.h"
#include "engine/platform/render/pixel_box.h"

namespace eng {

// Resizes pictures of one size to another, bilinear, sampling at pixel centres. Any part of
// the result comes out exactly as it does in the whole, so a window can refresh only the part
// of its picture that changed. At equal sizes pixels are copied as they are.
class Stretch {
  public:
    void resize(int fromWidth, int fromHeight, int toWidth, int toHeight);
    int fromWidth() const { return fromW_; }
    int fromHeight() const { return fromH_; }
    int toWidth() const { return int(columns_.size()); }
    int toHeight() const { return int(rows_.size()); }

    // The result's pixels that depend on these source pixels.
    PixelBox reach(const PixelBox& source) const;
    // Row y of the result, columns [x0, x1), into out (x1 - x0 pixels).
    void row(const Bitmap& from, int y, int x0, int x1, std::uint32_t* out) const;

  private:
    struct Tap {
        int first, second;     // the two source pixels, the second at most the last one
        std::uint32_t weight;  // of the second, 0..256
    };
    static void taps(int from, int to, std::vector<Tap>& out);

    int fromW_ = 0, fromH_ = 0;
    std::vector<Tap> columns_, rows_;
};

}  // namespace eng
