#include "engine/draw/draw_system.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/log.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/platform/render/painter.h"
#include "engine/platform/render/png.h"

namespace eng {

DrawSystem::DrawSystem(Engine& engine, int width, int height)
    : engine_(engine), frame_(width, height) {
    engine.addSystem(this);
}

DrawSystem::~DrawSystem() { engine_.removeSystem(this); }

int DrawSystem::loadSprites(const std::string& folder) {
    int n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (entry.path().extension() != ".svg") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        sprites_.add(entry.path().stem().string(), text.str());
        ++n;
    }
    if (ec) Log::error("sprites: cannot read " + folder + ": " + ec.message());
    return n;
}

const Bitmap& DrawSystem::draw() {
    Painter painter(frame_);
    painter.clear(background_);
    // Insertion sort: stable, allocation-free, and linear while orders rarely change.
    sorted_.assign(renderers_.begin(), renderers_.end());
    for (size_t i = 1; i < sorted_.size(); ++i)
        for (size_t j = i; j > 0 && sorted_[j - 1]->order > sorted_[j]->order; --j)
            std::swap(sorted_[j - 1], sorted_[j]);
    for (const SpriteRenderer* r : sorted_) drawSprite(painter, *r);
    return frame_;
}

void DrawSystem::drawSprite(Painter& painter, const SpriteRenderer& r) {
    if (r.sprite.empty() || r.color().a <= 0) return;
    const GameObject& o = r.gameObject();
    const float ppu = pixelsPerUnit();
    const Vec2 scale = o.worldScale();
    // Rasterized once per pixel size; mirroring and turning happen when compositing.
    const int w = std::max(1, int(std::lround(std::fabs(r.size.x * scale.x) * ppu)));
    const int h = std::max(1, int(std::lround(std::fabs(r.size.y * scale.y) * ppu)));
    if (w > 4 * frame_.width() || h > 4 * frame_.height()) return;
    const Bitmap& texture = sprites_.image(r.sprite, w, h);
    const Vec2 p = o.worldPosition();
    SpriteTransform at;
    at.centre = {float(frame_.width()) / 2 + p.x * ppu, float(frame_.height()) / 2 - p.y * ppu};
    at.rotation = o.worldRotation();
    at.scale = {scale.x < 0 ? -1.f : 1.f, scale.y < 0 ? -1.f : 1.f};
    painter.drawImage(texture, at, r.color());
}

bool DrawSystem::screenshot(const std::string& path, std::string& error) {
    draw();
    if (writePng(frame_, path)) return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace eng
