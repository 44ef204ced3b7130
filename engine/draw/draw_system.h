#pragma once

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/render/bitmap.h"
#include "engine/platform/render/svg_cache.h"

namespace eng {

class Painter;
class SpriteRenderer;

// Draws the world into a frame image in software: the camera shows the 10.8 x 19.2 world with
// its origin at the centre and y up, fitted to the frame. The same frame goes to the window or
// to a screenshot, so headless and windowed pictures are alike.
class DrawSystem final : public System {
public:
    static constexpr float kWorldWidth = 10.8f, kWorldHeight = 19.2f;

    DrawSystem(Engine& engine, int width, int height);
    ~DrawSystem() override;

    SvgCache& sprites() { return sprites_; }
    // Adds every .svg file of the folder under its file name without the extension.
    int loadSprites(const std::string& folder);
    void setBackground(Color c) { background_ = c; }

    const Bitmap& draw();
    const Bitmap& frame() const { return frame_; }
    bool screenshot(const std::string& path, std::string& error);

    float pixelsPerUnit() const { return float(frame_.height()) / kWorldHeight; }
    void add(SpriteRenderer* r) { renderers_.push_back(r); }
    void remove(SpriteRenderer* r) { std::erase(renderers_, r); }

    static DrawSystem* of(Engine& engine) { return engine.system<DrawSystem>(); }

private:
    void drawSprite(Painter& painter, const SpriteRenderer& r);

    Engine& engine_;
    Bitmap frame_;
    SvgCache sprites_;
    Color background_{0.53f, 0.81f, 0.92f, 1};
    std::vector<SpriteRenderer*> renderers_;  // enabled ones, in the order they were enabled
    std::vector<SpriteRenderer*> sorted_;
};

}  // namespace eng
