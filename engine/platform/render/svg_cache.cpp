// The SVG cache on librsvg: documents from text or files, rasterized and kept per size.
#include "engine/platform/render/svg_cache.h"

#include <librsvg/rsvg.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/platform/render/bitmap_cache.h"

namespace eng {

// Parses SVG text or files and keeps each document together with the bitmaps drawn from it. A
// request enters through image(), which gets the document by name, reading a file if the name is
// new, and rasterizes only a size not yet held. Failures are kept like successes, as a null handle
// or magenta pixels, so they are not retried. The maps change without a lock, so calls from
// several threads need ordering outside.
struct SvgCache::Document {
    RsvgHandle* handle = nullptr;  // null when the art could not be read
    std::map<std::pair<int, int>, Bitmap> sizes;

    explicit Document(RsvgHandle* h) : handle(h) {}
    ~Document() {
        if (handle) g_object_unref(handle);
    }
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
};

namespace {

constexpr std::uint32_t kPlaceholder = 0xffff00ffu;  // opaque magenta

std::unique_ptr<SvgCache::Document> parsed(RsvgHandle* handle, GError* error,
                                           const std::string& name) {
    if (!handle) {
        Log::error("cannot load art " + name + ": " + (error ? error->message : "unknown error"));
    }
    // Freed only after the message was copied into the log; the handle's reference passes to the
    // Document.
    if (error) g_error_free(error);
    return std::make_unique<SvgCache::Document>(handle);
}

void rasterize(RsvgHandle* handle, const std::string& name, Bitmap& into) {
    cairo_t* cr = cairo_create(into.cache().freshSurface(into));
    const RsvgRectangle viewport{0, 0, double(into.width()), double(into.height())};
    GError* error = nullptr;
    if (!rsvg_handle_render_document(handle, cr, &viewport, &error)) {
        Log::error("cannot draw art " + name + ": " + (error ? error->message : "unknown error"));
        if (error) g_error_free(error);
        // Covers whatever was drawn before the failure.
        std::fill_n(into.pixels(), into.width() * into.height(), kPlaceholder);
    }
    cairo_destroy(cr);
    into.touch();
}

}  // namespace

// Defaulted here, where Document is complete, because unique_ptr must be able to delete it.
SvgCache::SvgCache() = default;
SvgCache::~SvgCache() = default;

void SvgCache::add(const std::string& name, std::string_view svg) {
    GError* error = nullptr;
    RsvgHandle* handle =
        rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error);
    // Stored even when parsing failed, so image() shows magenta for this name instead of trying a
    // file.
    documents_[name] = parsed(handle, error, name);
}

SvgCache::Document& SvgCache::document(const std::string& name) {
    auto found = documents_.find(name);
    if (found == documents_.end()) {
        GError* error = nullptr;
        RsvgHandle* handle = rsvg_handle_new_from_file(name.c_str(), &error);
        found = documents_.emplace(name, parsed(handle, error, name)).first;
    }
    return *found->second;
}

const Bitmap& SvgCache::image(const std::string& name, int width, int height) {
    static const Bitmap kNothing;
    // Returns before the lookup, so no file is read and no error logged.
    if (width < 1 || height < 1) return kNothing;
    Document& doc = document(name);
    // Map nodes never move, so earlier references survive new sizes. Asking for 48x48, 48x32 and
    // 48x48 again makes two entries; the third call finds fresh false.
    auto [slot, fresh] = doc.sizes.try_emplace({width, height}, width, height);
    if (fresh) {
        if (doc.handle) {
            rasterize(doc.handle, name, slot->second);
            // Failed drawings count too, unreadable art does not.
            ++rasterizeCount_;
        } else {
            std::fill_n(slot->second.pixels(), width * height, kPlaceholder);
        }
    }
    return slot->second;
}

}  // namespace eng
