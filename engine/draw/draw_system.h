// A frame drawn in software: the world through the camera, then the canvases.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/ref.h"
#include "engine/platform/render/bitmap.h"
#include "engine/platform/render/painter.h"
#include "engine/platform/render/pixel_box.h"
#include "engine/platform/render/svg_cache.h"
#include "engine/platform/render/text_label_cache.h"
#include "engine/platform/render/text_renderer.h"

namespace eng {

class Canvas;
class ParticleRenderer;
class SpriteRenderer;
class TextLabel;

// Draws the world and then the canvases into a frame in software: the camera shows the
// 10.8 x 19.2 world with its origin at the centre and y up, fitted to the frame; canvases lay
// out on the 1080x1920 reference, scaled to the frame, in sort order, each in hierarchy order.
// The same frame goes to the window or to a screenshot, so headless and windowed pictures are
// alike.
//
// A frame is first written down as a list of drawing steps (which picture, where, how
// tinted); only where that list differs from the previous frame's are pixels painted again,
// so a screen at rest costs no painting at all and a pulsing button costs its own rectangle.
// The frame is always exactly what painting every step afresh would give.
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
    // The parts of the frame the last draw() painted, a few boxes, empty when nothing changed.
    const std::vector<PixelBox>& damage() const { return damage_; }
    // Paints every pixel on the next draw, as if nothing had been drawn before.
    void invalidate() { painted_ = false; }
    bool screenshot(const std::string& path, std::string& error);

    // How many times a label has been laid out anew since the start (text or style changed).
    long long labelRenders() const { return labelRenders_; }
    float pixelsPerUnit() const { return float(frame_.height()) / kWorldHeight; }
    // How `label` is laid out into a box of `size` frame pixels: its font at the frame's scale.
    TextStyle labelStyle(const TextLabel& label, const Vec2& size) const;
    void add(SpriteRenderer* r) { renderers_.push_back(r); }
    void remove(SpriteRenderer* r) { std::erase(renderers_, r); }
    void add(ParticleRenderer* r) { particles_.push_back(r); }
    void remove(ParticleRenderer* r) { std::erase(particles_, r); }

    static DrawSystem* of(Engine& engine) { return engine.system<DrawSystem>(); }

  private:
    // One step of a frame, with everything that decides the pixels it leaves: a picture
    // composited at a place, or a flat rectangle when there is no picture.
    struct Step {
        const Bitmap* texture = nullptr;  // valid only while its frame is drawn
        std::uint64_t version = 0;        // which pixels the picture held
        SpriteTransform at;
        PixelRect rect;
        Color colour;
        PixelBox reach;  // the frame pixels it may change
        bool looksLike(const Step& o) const;
    };

    void listSprite(const SpriteRenderer& r);
    void listParticles();
    void listCanvases();
    void listWidgets(const GameObject& object);
    void listLabel(const TextLabel& label, const Vec2& centre, const Vec2& size);
    void listImage(const Bitmap& texture, const SpriteTransform& at, Color colour);
    void findDamage();
    void addDamage(PixelBox box);
    void paint(const PixelBox& box);
    void forgetGoneLabels();

    struct LabelEntry {
        Ref<TextLabel> label;
        std::unique_ptr<TextLabelCache> cache;
    };

    Engine& engine_;
    Bitmap frame_;
    Painter measure_{frame_};          // finds where steps land; never paints
    std::vector<Step> steps_, shown_;  // this frame's steps, and those the frame shows now
    std::vector<PixelBox> damage_;
    Color shownBackground_;
    bool painted_ = false;  // the frame holds a whole picture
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
