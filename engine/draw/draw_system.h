// A frame drawn in software: the world through the camera, then the canvases.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/platform/render/bitmap.h"
#include "engine/core/ref.h"
#include "engine/platform/render/svg_cache.h"
#include "engine/platform/render/text_label_cache.h"
#include "engine/platform/render/text_renderer.h"

namespace eng {

class Canvas;
class Painter;
class ParticleRenderer;
class SpriteRenderer;
class TextLabel;

// Draws the world and then the canvases into a frame in software: the camera shows the
// 10.8 x 19.2 world with its origin at the centre and y up, fitted to the frame; canvases lay
// out on the 1080x1920 reference, scaled to the frame, in sort order, each in hierarchy order.
// The same frame goes to the window or to a screenshot, so headless and windowed pictures are
// alike.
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

    // How many times a label has been laid out anew since the start (text or style changed).
    long long labelRenders() const { return labelRenders_; }
    float pixelsPerUnit() const { return float(frame_.height()) / kWorldHeight; }
    void add(SpriteRenderer* r) { renderers_.push_back(r); }
    void remove(SpriteRenderer* r) { std::erase(renderers_, r); }
    void add(ParticleRenderer* r) { particles_.push_back(r); }
    void remove(ParticleRenderer* r) { std::erase(particles_, r); }

    static DrawSystem* of(Engine& engine) { return engine.system<DrawSystem>(); }

private:
    void drawSprite(Painter& painter, const SpriteRenderer& r);
    void drawParticles(Painter& painter);
    void drawCanvases(Painter& painter);
    void drawWidgets(Painter& painter, const GameObject& object);
    void drawLabel(Painter& painter, const TextLabel& label, const Vec2& centre, const Vec2& size);
    void forgetGoneLabels();

    struct LabelEntry {
        Ref<TextLabel> label;
        std::unique_ptr<TextLabelCache> cache;
    };

    Engine& engine_;
    Bitmap frame_;
    SvgCache sprites_;
    Color background_{0.53f, 0.81f, 0.92f, 1};
    std::vector<SpriteRenderer*> renderers_;  // enabled ones, in the order they were enabled
    std::vector<SpriteRenderer*> sorted_;
    std::vector<ParticleRenderer*> particles_;
    std::vector<Canvas*> canvases_;
    TextRenderer text_;
    std::unordered_map<uint64_t, LabelEntry> labels_;  // a text cache per label, by handle
    int64_t lastSweep_ = 0;
    long long labelRenders_ = 0;
};

}  // namespace eng
