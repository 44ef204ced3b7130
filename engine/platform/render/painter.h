// The software painter: sprites turned, scaled and tinted, rectangles and pictures composited.
#pragma once

#include "engine/core/math.h"
#include "engine/platform/render/bitmap.h"
#include "engine/platform/render/pixel_box.h"

namespace eng {

// Where a texture goes, in the target's pixels (x right, y down, origin at the top-left).
struct SpriteTransform {
    Vec2 centre;
    // Degrees, counter-clockwise as seen on screen: the world is y-up, so a positive world
    // rotation turns a sprite the same way here.
    float rotation = 0;
    // Applied before the rotation; a negative x mirrors the texture left to right.
    Vec2 scale{1, 1};
};

// Axis-aligned rectangle in the target's pixels, top-left corner and size.
struct PixelRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// Composites into an Bitmap in software; anything outside the image, or outside the clip box
// when one is given, is left alone. A pixel inside the clip comes out exactly as it would
// without one, so part of a frame can be painted again on its own. The sprite path is our own
// rather than cairo's because cairo allocates on every paint and its rotated bilinear path is
// several times too slow for a full frame. The target must outlive the painter.
class Painter {
  public:
    explicit Painter(Bitmap& target);
    Painter(Bitmap& target, const PixelBox& clip);
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // The pixels that fillRect or drawImage with these arguments may change, ignoring the clip.
    PixelBox reach(const PixelRect& rect) const;
    PixelBox reach(const Bitmap& texture, const SpriteTransform& at) const;

    // Replaces every pixel (no blending).
    void clear(Color colour);
    // Blends a flat colour over the rectangle, its edges rounded to whole pixels (panels,
    // fades).
    void fillRect(const PixelRect& rect, Color colour);
    // Blends the texture over the target, sampled bilinearly when turned or scaled; unturned
    // draws at unit scale snap to whole pixels, staying crisp and cheap. The multiplier's
    // alpha fades it; a non-white RGB tints it through a cached tinted copy, so white stays
    // the fast path.
    void drawImage(const Bitmap& texture, const SpriteTransform& at, Color multiplier = {});

  private:
    Bitmap& target_;
    PixelBox clip_;
};

}  // namespace eng
