// Bitmaps and the cairo surface kept beside their pixels, which follows copies and moves.
#include "engine/platform/render/bitmap.h"

#include <algorithm>
#include <atomic>
#include <utility>

#include "engine/platform/render/bitmap_cache.h"

namespace eng {

// Ties each bitmap to a cairo surface that borrows its pixel buffer, made when first asked for.
// Version numbers tell the surface when the pixels changed behind cairo's back, and flushes bring
// cairo's drawing into the buffer before it is read. The surface therefore has to go before its
// buffer does, and may follow it only in a move.
BitmapCache::BitmapCache(const Bitmap& image, std::uint32_t* pixels)
    : surface(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels),
                                                  CAIRO_FORMAT_ARGB32, image.width(),
                                                  image.height(), image.stride())),
      surfaceVersion(image.version()) {}

BitmapCache::~BitmapCache() {
    cairo_surface_destroy(surface);
}

cairo_surface_t* BitmapCache::freshSurface(const Bitmap& image) {
    if (surfaceVersion != image.version()) {
        cairo_surface_mark_dirty(surface);
        surfaceVersion = image.version();
    }
    return surface;
}

// One counter serves all bitmaps, so no two calls give the same number, even from different
// threads.
std::uint64_t Bitmap::freshVersion() {
    static std::atomic<std::uint64_t> last{0};
    return ++last;
}

Bitmap::Bitmap() = default;

// Negative sizes become 0, giving no pixels. The sides are widened before multiplying, since 50000
// x 50000 would overflow an int.
Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0u) {}

// Reading through pixels() flushes cairo's drawing first. The surface is not copied, as it points
// at the other bitmap's buffer.
Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_),
      height_(other.height_),
      pixels_(other.pixels(), other.pixels() + other.pixels_.size()) {}

Bitmap& Bitmap::operator=(const Bitmap& other) {
    // The copy is finished before anything here changes, so a failed allocation leaves this bitmap
    // as it was.
    if (this != &other) *this = Bitmap(other);
    return *this;
}

// Moving a vector keeps its buffer, so the cairo surface stays valid with it.
Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      version_(std::exchange(other.version_, freshVersion())),
      pixels_(std::move(other.pixels_)),
      cache_(std::move(other.cache_)) {}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept {
    if (this != &other) {
        // The old surface points into the old buffer, so it is destroyed before that buffer is
        // replaced.
        cache_.reset();
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        version_ = std::exchange(other.version_, freshVersion());
        pixels_ = std::move(other.pixels_);
        cache_ = std::move(other.cache_);
    }
    return *this;
}

Bitmap::~Bitmap() = default;

const std::uint32_t* Bitmap::pixels() const {
    if (cache_) cairo_surface_flush(cache_->surface);
    return pixels_.data();
}

std::uint32_t* Bitmap::pixels() {
    if (cache_) cairo_surface_flush(cache_->surface);
    touch();
    return pixels_.data();
}

BitmapCache& Bitmap::cache() const {
    // Cairo only writes through the surface when the art or text code draws into this image,
    // which takes it as non-const.
    if (!cache_) {
        cache_ = std::make_unique<BitmapCache>(*this, const_cast<std::uint32_t*>(pixels_.data()));
    }
    return *cache_;
}

}  // namespace eng
