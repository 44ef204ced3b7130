// Vector art parsed once and rasterized once per size; broken or missing art shows magenta.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/platform/render/bitmap.h"

namespace eng {

// Vector art, each document parsed once and rasterized once per pixel size. Broken or missing
// art logs one error and shows as a magenta box, so a mistake is visible but never fatal.
class SvgCache {
  public:
    SvgCache();
    ~SvgCache();
    SvgCache(const SvgCache&) = delete;
    SvgCache& operator=(const SvgCache&) = delete;

    // Art given as text (generated or test art); image() then finds it by this name instead of
    // reading a file. Replacing a name drops its rasterized sizes and references to them.
    void add(const std::string& name, std::string_view svg);

    // The art fitted into width x height pixels (keeping its aspect ratio, centred, as the
    // document asks by default). A name that was not added is read as a file path. The
    // reference stays valid as long as the cache. Sizes below one pixel give an empty image.
    const Bitmap& image(const std::string& name, int width, int height);

    // Rasterizations done so far.
    int rasterizeCount() const { return rasterizeCount_; }

    struct Document;

  private:
    Document& document(const std::string& name);

    std::map<std::string, std::unique_ptr<Document>> documents_;
    int rasterizeCount_ = 0;
};

}  // namespace eng
