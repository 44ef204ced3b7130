// Compositing in software: tinted copies per texture, rotated bilinear sprites blended.
#include "engine/platform/render/painter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/platform/render/bitmap_cache.h"
#include "engine/platform/render/pixel_math.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {
namespace {

constexpr std::size_t kTintsPerImage = 4;
constexpr double kPi = 3.14159265358979323846;

std::uint32_t tintKey(Color c) {
    return pixel::channel(c.r) << 16 | pixel::channel(c.g) << 8 | pixel::channel(c.b);
}

// Multiplies every colour channel by the tint; premultiplied pixels stay valid because no
// colour channel grows past its alpha.
void tint(const Bitmap& source, std::uint32_t key, Bitmap& into) {
    const std::uint32_t tr = key >> 16 & 0xff, tg = key >> 8 & 0xff, tb = key & 0xff;
    const std::uint32_t* from = source.pixels();
    std::uint32_t* to = into.pixels();
    const int count = source.width() * source.height();
    for (int i = 0; i < count; ++i) {
        const std::uint32_t p = from[i];
        to[i] = (p & 0xff000000u) | pixel::scalePair(p >> 16 & 0xff, tr) << 16 |
                pixel::scalePair(p >> 8 & 0xff, tg) << 8 | pixel::scalePair(p & 0xff, tb);
    }
}

// A few tints per texture (a flash, a team colour) are kept; when all slots are taken the least
// recently used is rewritten in place, so even a tint that changes every frame allocates
// nothing after the first frames.
const Bitmap& tinted(const Bitmap& texture, std::uint32_t key) {
    BitmapCache& cache = texture.cache();
    auto& tints = cache.tints;
    auto slot = std::find_if(tints.begin(), tints.end(), [&](auto& t) { return t.key == key; });
    if (slot == tints.end()) {
        if (tints.size() < kTintsPerImage) {
            tints.reserve(kTintsPerImage);  // a new tint then costs its copy, never a regrowth
            tints.push_back({key, 0, 0, Bitmap(texture.width(), texture.height())});
            slot = tints.end() - 1;
        } else {
            slot = std::min_element(tints.begin(), tints.end(),
                                    [](auto& a, auto& b) { return a.lastUse < b.lastUse; });
        }
        slot->key = key;
        slot->sourceVersion = texture.version() + 1;  // forces the rebuild below
    }
    if (slot->sourceVersion != texture.version()) {
        tint(texture, key, slot->image);
        slot->sourceVersion = texture.version();
    }
    slot->lastUse = ++cache.useClock;
    return slot->image;
}

// Puts one faded source pixel over a target pixel, skipping the blend when it is not needed.
inline void blend(std::uint32_t& target, std::uint32_t source, std::uint32_t opacity) {
    if (opacity != 255) source = pixel::scale(source, opacity);
    const std::uint32_t a = source >> 24;
    if (a == 255) {
        target = source;
    } else if (a != 0) {
        target = pixel::over(target, source);
    }
}

// target = (xx * u + xy * v + x0, yx * u + yy * v + y0), the convention of cairo matrices.
struct Affine {
    double xx, yx, xy, yy, x0, y0;

    Affine inverse() const {
        const double det = xx * yy - xy * yx;
        return {yy / det,
                -yx / det,
                -xy / det,
                xx / det,
                (xy * y0 - yy * x0) / det,
                (yx * x0 - xx * y0) / det};
    }
};

// Texture pixels to target pixels: centre, then turn (counter-clockwise on screen, which is
// clockwise in y-down maths), then scale.
Affine placement(const Bitmap& texture, const SpriteTransform& at) {
    const double r = at.rotation * kPi / 180, c = std::cos(r), s = std::sin(r);
    const double sx = at.scale.x, sy = at.scale.y;
    const double xx = c * sx, yx = -s * sx, xy = s * sy, yy = c * sy;
    const double hw = texture.width() / 2.0, hh = texture.height() / 2.0;
    return {xx, yx, xy, yy, at.centre.x - xx * hw - xy * hh, at.centre.y - yx * hw - yy * hh};
}

#if defined(__SSE2__)
// Premultiplied x times a / 255 in 16-bit lanes, rounded as pixel::scale rounds.
inline __m128i scale16(__m128i x, __m128i a) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(x, a), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Every channel of four pixels times a / 255, where a holds one factor per pixel (one per
// 32-bit lane, below 256).
inline __m128i scale4(__m128i p, __m128i a) {
    const __m128i zero = _mm_setzero_si128();
    a = _mm_or_si128(a, _mm_slli_epi32(a, 16));
    const __m128i lo = scale16(_mm_unpacklo_epi8(p, zero), _mm_unpacklo_epi32(a, a));
    const __m128i hi = scale16(_mm_unpackhi_epi8(p, zero), _mm_unpackhi_epi32(a, a));
    return _mm_packus_epi16(lo, hi);
}

// Four source pixels over four target pixels, as blend() does one.
inline void blend4(std::uint32_t* target, __m128i source, __m128i opacity, bool faded) {
    const __m128i alphaMask = _mm_set1_epi32(int(0xff000000u));
    if (faded) source = scale4(source, opacity);
    const __m128i alpha = _mm_and_si128(source, alphaMask);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, _mm_setzero_si128())) == 0xffff) return;
    auto* out = reinterpret_cast<__m128i*>(target);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(alpha, alphaMask)) != 0xffff) {
        const __m128i rest = _mm_sub_epi32(_mm_set1_epi32(255), _mm_srli_epi32(source, 24));
        source = _mm_add_epi8(source, scale4(_mm_loadu_si128(out), rest));
    }
    _mm_storeu_si128(out, source);
}
#endif

// Blends count texels, stepping through the texture by step (1 or -1), over a target row.
void blendRow(std::uint32_t* out, const std::uint32_t* texel, int step, int count,
              std::uint32_t opacity) {
    int x = 0;
#if defined(__SSE2__)
    const __m128i fade = _mm_set1_epi32(int(opacity));
    for (; x + 4 <= count; x += 4, texel += 4 * step) {
        __m128i source;
        if (step > 0) {
            source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texel));
        } else {
            source = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texel - 3));
            source = _mm_shuffle_epi32(source, _MM_SHUFFLE(0, 1, 2, 3));
        }
        blend4(out + x, source, fade, opacity != 255);
    }
#endif
    for (; x < count; ++x, texel += step) blend(out[x], *texel, opacity);
}

// Where an unturned, unscaled texture lands: texture pixel (u, v) covers target pixel
// (ox + sx * u, oy + sy * v), counting from the far edge when mirrored; sx and sy are 1 or -1.
struct ExactPlace {
    int ox, oy, sx, sy;
};

PixelBox exactBox(const Bitmap& source, const ExactPlace& p) {
    const int w = source.width(), h = source.height();
    const int left = p.sx > 0 ? p.ox : p.ox - w, top = p.sy > 0 ? p.oy : p.oy - h;
    return {left, top, left + w, top + h};
}

void blendExact(const Bitmap& source, Bitmap& target, const ExactPlace& p, const PixelBox& clip,
                std::uint32_t opacity) {
    const PixelBox box = exactBox(source, p).intersection(clip);
    if (box.empty()) return;
    const int w = source.width(), tw = target.width();
    const std::uint32_t* from = source.pixels();
    std::uint32_t* to = target.pixels();
    for (int y = box.y0; y < box.y1; ++y) {
        const int v = p.sy > 0 ? y - p.oy : p.oy - 1 - y;
        const std::uint32_t* texel = from + v * w + (p.sx > 0 ? box.x0 - p.ox : p.ox - 1 - box.x0);
        blendRow(to + y * tw + box.x0, texel, p.sx, box.x1 - box.x0, opacity);
    }
}

// Steps k (from 0) for which lo < start + step * k < hi, widened by a step at each end; the
// sampler treats texels outside the texture as clear, so the extra steps draw nothing.
void narrow(double start, double step, double lo, double hi, int& kLo, int& kHi) {
    if (std::abs(step) < 1e-9) {
        if (start <= lo || start >= hi) kHi = kLo - 1;
        return;
    }
    const double a = (lo - start) / step, b = (hi - start) / step;
    kLo = std::max(kLo, int(std::floor(std::min(a, b))));
    kHi = std::min(kHi, int(std::ceil(std::max(a, b))));
}

// Bilinear sample at 16.16 fixed-point texture coordinates, where texel centres sit on
// whole numbers.
inline std::uint32_t sample(const Bitmap& texture, const std::uint32_t* texels, int u, int v) {
    const int w = texture.width(), h = texture.height();
    const int i = u >> 16, j = v >> 16;
    const std::uint32_t fu = std::uint32_t(u >> 8) & 0xff, fv = std::uint32_t(v >> 8) & 0xff;
    std::uint32_t p00, p10, p01, p11;
    if (unsigned(i) < unsigned(w - 1) && unsigned(j) < unsigned(h - 1)) {
        const std::uint32_t* t = texels + j * w + i;
#if defined(__SSE2__)
        // The same sums as pixel::lerp, all four channels of two pixels at once.
        const __m128i zero = _mm_setzero_si128();
        const __m128i upper = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t));
        const __m128i lower = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(t + w));
        // Sprites have clear margins (round fruit in a square); skip them cheaply.
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(upper, lower), zero)) == 0xffff) {
            return 0;
        }
        // Pairs each channel of the left texel with the right one, so one multiply-add per
        // row weighs both.
        auto pairUp = [&](__m128i row) {
            return _mm_unpacklo_epi8(_mm_unpacklo_epi8(row, _mm_srli_si128(row, 4)), zero);
        };
        const __m128i across = _mm_set1_epi32(int((256 - fu) | fu << 16));
        const __m128i top = _mm_srli_epi32(_mm_madd_epi16(pairUp(upper), across), 8);
        const __m128i bottom = _mm_srli_epi32(_mm_madd_epi16(pairUp(lower), across), 8);
        const __m128i down = _mm_set1_epi32(int((256 - fv) | fv << 16));
        const __m128i mixed =
            _mm_srli_epi32(_mm_madd_epi16(_mm_or_si128(top, _mm_slli_epi32(bottom, 16)), down), 8);
        const __m128i packed = _mm_packs_epi32(mixed, mixed);
        return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
#else
        p00 = t[0], p10 = t[1], p01 = t[w], p11 = t[w + 1];
#endif
    } else {
        auto at = [&](int x, int y) {
            return unsigned(x) < unsigned(w) && unsigned(y) < unsigned(h) ? texels[y * w + x] : 0u;
        };
        p00 = at(i, j), p10 = at(i + 1, j), p01 = at(i, j + 1), p11 = at(i + 1, j + 1);
    }
    return pixel::lerp(pixel::lerp(p00, p10, fu), pixel::lerp(p01, p11, fu), fv);
}

// The target pixels a transformed texture may cover: its corners' bounding box.
PixelBox transformedBox(const Bitmap& source, const Affine& toTarget) {
    const double w = source.width(), h = source.height();
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    for (const auto& [u, v] : {std::pair{0.0, 0.0}, {w, 0.0}, {0.0, h}, {w, h}}) {
        const double x = toTarget.xx * u + toTarget.xy * v + toTarget.x0;
        const double y = toTarget.yx * u + toTarget.yy * v + toTarget.y0;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    auto whole = [](double at) { return int(std::clamp(at, -1e8, 1e8)); };
    return {whole(std::floor(minX)), whole(std::floor(minY)), whole(std::ceil(maxX)),
            whole(std::ceil(maxY))};
}

void blendTransformed(const Bitmap& source, Bitmap& target, const Affine& toTarget,
                      const PixelBox& clip, std::uint32_t opacity) {
    const double w = source.width(), h = source.height();
    // Rows are sampled from the first column on the target, whatever the clip, so that a
    // clipped draw steps through exactly the texture coordinates of an unclipped one.
    const PixelBox onTarget =
        transformedBox(source, toTarget).intersection({0, 0, target.width(), target.height()});
    const PixelBox box = onTarget.intersection(clip);
    if (box.empty()) return;
    const int x0 = onTarget.x0;

    const Affine m = toTarget.inverse();
    const std::uint32_t* texels = source.pixels();
    std::uint32_t* to = target.pixels();
    const int du = int(std::lround(m.xx * 65536)), dv = int(std::lround(m.yx * 65536));
    for (int y = box.y0; y < box.y1; ++y) {
        // Sample at the target pixel's centre, in coordinates where texel centres are whole.
        const double cx = x0 + 0.5, cy = y + 0.5;
        const double u = m.xx * cx + m.xy * cy + m.x0 - 0.5;
        const double v = m.yx * cx + m.yy * cy + m.y0 - 0.5;
        int kLo = 0, kHi = onTarget.x1 - x0 - 1;
        narrow(u, m.xx, -1, w, kLo, kHi);
        narrow(v, m.yx, -1, h, kLo, kHi);
        int fu = int(std::lround((u + m.xx * kLo) * 65536));
        int fv = int(std::lround((v + m.yx * kLo) * 65536));
        const int first = std::max(kLo, box.x0 - x0), last = std::min(kHi, box.x1 - x0 - 1);
        fu += du * (first - kLo);
        fv += dv * (first - kLo);
        std::uint32_t* out = to + y * target.width() + x0;
        // Sampling a run first and blending it after keeps the samples independent of each
        // other, which lets them overlap in the processor, and the blend runs four at a time.
        constexpr int kRun = 64;
        std::uint32_t run[kRun];
        for (int k = first; k <= last; k += kRun) {
            const int n = std::min(kRun, last - k + 1);
            for (int i = 0; i < n; ++i, fu += du, fv += dv) run[i] = sample(source, texels, fu, fv);
            blendRow(out + k, run, 1, n, opacity);
        }
    }
}

bool isExact(const SpriteTransform& at) {
    return at.rotation == 0 && std::abs(at.scale.x) == 1 && std::abs(at.scale.y) == 1;
}

ExactPlace exactPlace(const Bitmap& source, const SpriteTransform& at) {
    const float sx = at.scale.x, sy = at.scale.y;
    return {int(std::lround(at.centre.x - sx * source.width() / 2.f)),
            int(std::lround(at.centre.y - sy * source.height() / 2.f)), int(sx), int(sy)};
}

// Flat rectangles snap their edges to whole pixels.
PixelBox snapped(const PixelRect& rect) {
    auto edge = [](float at) { return int(std::lround(std::clamp(at, -1e8f, 1e8f))); };
    return {edge(rect.x), edge(rect.y), edge(rect.x + rect.width), edge(rect.y + rect.height)};
}

}  // namespace

Painter::Painter(Bitmap& target) : Painter(target, {0, 0, target.width(), target.height()}) {}

Painter::Painter(Bitmap& target, const PixelBox& clip)
    : target_(target), clip_(clip.intersection({0, 0, target.width(), target.height()})) {}

PixelBox Painter::reach(const PixelRect& rect) const {
    return snapped(rect).intersection({0, 0, target_.width(), target_.height()});
}

PixelBox Painter::reach(const Bitmap& texture, const SpriteTransform& at) const {
    if (texture.empty() || at.scale.x == 0 || at.scale.y == 0) return {};
    const PixelBox box = isExact(at) ? exactBox(texture, exactPlace(texture, at))
                                     : transformedBox(texture, placement(texture, at));
    return box.intersection({0, 0, target_.width(), target_.height()});
}

void Painter::clear(Color colour) {
    if (clip_.empty()) return;
    const std::uint32_t fill = pixel::premultiplied(colour);
    std::uint32_t* to = target_.pixels();
    for (int y = clip_.y0; y < clip_.y1; ++y)
        std::fill(to + y * target_.width() + clip_.x0, to + y * target_.width() + clip_.x1, fill);
}

void Painter::fillRect(const PixelRect& rect, Color colour) {
    const PixelBox box = snapped(rect).intersection(clip_);
    if (box.empty()) return;
    const std::uint32_t source = pixel::premultiplied(colour);
    std::uint32_t* to = target_.pixels();
    for (int y = box.y0; y < box.y1; ++y) {
        std::uint32_t* row = to + y * target_.width();
        int x = box.x0;
#if defined(__SSE2__)
        // full-screen tints are common (amulet effects, veils): four pixels at a time
        const __m128i four = _mm_set1_epi32(int(source));
        const __m128i opaque = _mm_set1_epi32(255);
        for (; x + 4 <= box.x1; x += 4) blend4(row + x, four, opaque, false);
#endif
        for (; x < box.x1; ++x) blend(row[x], source, 255);
    }
}

void Painter::drawImage(const Bitmap& texture, const SpriteTransform& at, Color multiplier) {
    const std::uint32_t opacity = pixel::channel(multiplier.a);
    if (texture.empty() || opacity == 0 || at.scale.x == 0 || at.scale.y == 0) return;
    if (!reach(texture, at).overlaps(clip_)) return;
    const std::uint32_t key = tintKey(multiplier);
    const Bitmap& source = key == 0xffffff ? texture : tinted(texture, key);
    if (isExact(at)) {
        blendExact(source, target_, exactPlace(source, at), clip_, opacity);
    } else {
        blendTransformed(source, target_, placement(source, at), clip_, opacity);
    }
}

}  // namespace eng
