// PNG through cairo: read into a bitmap, written through a temporary file and a rename.
#include "engine/platform/render/png.h"

#include <cairo.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "engine/core/log.h"
#include "engine/platform/render/bitmap_cache.h"

namespace eng {
namespace {

// Cairo calls this with each chunk of encoded PNG. A short write, as on a full disk, becomes an
// error status, which cairo passes back as the result of the stream call in writePng.
cairo_status_t writeToFile(void* file, const unsigned char* data, unsigned int length) {
    return std::fwrite(data, 1, length, static_cast<std::FILE*>(file)) == length
               ? CAIRO_STATUS_SUCCESS
               : CAIRO_STATUS_WRITE_ERROR;
}

}  // namespace

bool writePng(const Bitmap& image, const std::string& path) {
    if (image.empty()) return false;
    // Sits beside the target so that the rename stays within one file system, as rename needs.
    const std::string temporary = path + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) {
        Log::error("cannot write " + path + ": " + std::strerror(errno));
        return false;
    }
    cairo_surface_t* surface = image.cache().freshSurface(image);
    const bool written =
        cairo_surface_write_to_png_stream(surface, writeToFile, file) == CAIRO_STATUS_SUCCESS;
    const bool closed = std::fflush(file) == 0 && std::fclose(file) == 0;
    // The rename comes last, so a failure before it leaves an earlier picture at path as it was.
    if (!written || !closed || std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        Log::error("cannot write " + path);
        return false;
    }
    return true;
}

std::optional<Bitmap> readPng(const std::string& path) {
    // Cairo returns a surface even when reading fails, one in an error state, so the status
    // decides and the destroy below runs either way.
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    std::optional<Bitmap> result;
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        const cairo_format_t format = cairo_image_surface_get_format(surface);
        const int width = cairo_image_surface_get_width(surface);
        const int height = cairo_image_surface_get_height(surface);
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // RGB24 leaves the top byte undefined, so the copy forces full alpha: 0x00336699 becomes
        // 0xff336699.
        const bool opaque = format == CAIRO_FORMAT_RGB24;
        // Other pixel formats leave the result empty, just as an unreadable file does.
        if (format == CAIRO_FORMAT_ARGB32 || opaque) {
            result.emplace(width, height);
            std::uint32_t* to = result->pixels();
            for (int y = 0; y < height; ++y) {
                // Cairo's stride is in bytes and may exceed width * 4, while the bitmap's rows are
                // packed.
                const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
                for (int x = 0; x < width; ++x) {
                    to[y * width + x] = opaque ? row[x] | 0xff000000u : row[x];
                }
            }
        }
    }
    cairo_surface_destroy(surface);
    return result;
}

}  // namespace eng
