// Bitmaps: owned pictures in premultiplied ARGB32, the layout cairo and SDL share.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace eng {

struct BitmapCache;

// An owned picture in premultiplied ARGB32: one 32-bit word a pixel, 0xAARRGGBB in native
// byte order, rows top to bottom. This is cairo's and SDL's (SDL_PIXELFORMAT_ARGB8888) layout, so
// a frame can be uploaded to a streaming texture or written to PNG without conversion.
class Bitmap {
  public:
    Bitmap();
    // A transparent picture; sizes below zero count as zero.
    Bitmap(int width, int height);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;
    ~Bitmap();

    int width() const { return width_; }
    int height() const { return height_; }
    // Bytes from one row to the next.
    int stride() const { return width_ * 4; }
    bool empty() const { return width_ == 0 || height_ == 0; }

    const std::uint32_t* pixels() const;
    // Writing through this pointer is seen by later draws (tinted copies are rebuilt).
    std::uint32_t* pixels();
    std::uint32_t pixel(int x, int y) const { return pixels()[y * width_ + x]; }

    // Changes whenever the pixels may have changed, and is never shared by two pictures with
    // different pixels: equal versions mean equal pictures, so a frame can tell what it drew
    // before.
    std::uint64_t version() const { return version_; }
    void touch() { version_ = freshVersion(); }

    // What the render layer keeps beside the pixels (cairo's view of them, tinted copies);
    // made on first use.
    BitmapCache& cache() const;

  private:
    static std::uint64_t freshVersion();

    int width_ = 0;
    int height_ = 0;
    std::uint64_t version_ = freshVersion();
    std::vector<std::uint32_t> pixels_;
    // Declared after the pixels so that it goes first: its surface points into them.
    mutable std::unique_ptr<BitmapCache> cache_;
};

}  // namespace eng
