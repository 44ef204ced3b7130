// Drawing a frame: sprites, particles, widgets and cached labels; screenshots to PNG.
#include "engine/draw/draw_system.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/anim/particle_system.h"
#include "engine/core/log.h"
#include "engine/draw/particle_renderer.h"
#include "engine/draw/sprite_renderer.h"
#include "engine/platform/render/png.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text_label.h"

namespace eng {

namespace {
const std::string kParticleSprite = "engine-particle";
// More boxes than this are merged: past a few, painting a little more beats visiting every
// step once per box.
constexpr size_t kMaxDamageBoxes = 8;
}  // namespace

DrawSystem::DrawSystem(Engine& engine, int width, int height)
    : engine_(engine), frame_(width, height) {
    damage_.reserve(kMaxDamageBoxes + 1);
    sprites_.add(kParticleSprite,
                 "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 20'>"
                 "<circle cx='10' cy='10' r='9' fill='#ffffff'/></svg>");
    engine.addSystem(this);
}

DrawSystem::~DrawSystem() {
    engine_.removeSystem(this);
}

int DrawSystem::loadSprites(const std::string& folder) {
    int n = 0;
    // With an error code, a folder that cannot be opened makes the loop run zero times instead of
    // throwing; the error is logged below and 0 returned.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        // The comparison is case-sensitive, so a file ending in ".SVG" is skipped.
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

// Compares exactly, so the smallest move counts as a change. The texture pointer is left out on
// purpose: in the steps of the previous frame it may no longer be valid, and the version stands
// for the pixels instead.
bool DrawSystem::Step::looksLike(const Step& o) const {
    return version == o.version && at.centre == o.at.centre && at.rotation == o.at.rotation &&
           at.scale == o.at.scale && rect.x == o.rect.x && rect.y == o.rect.y &&
           rect.width == o.rect.width && rect.height == o.rect.height && colour == o.colour &&
           reach == o.reach;
}

// Lists sprites, then particles, then canvases, so later ones land on top. The order of the stages
// matters: findDamage() needs this frame's list and the shown one side by side, and paint() reads
// steps_, so the swap comes only after painting.
const Bitmap& DrawSystem::draw() {
    steps_.clear();
    // Insertion sort: stable, allocation-free, and linear while orders rarely change.
    sorted_.assign(renderers_.begin(), renderers_.end());
    for (size_t i = 1; i < sorted_.size(); ++i)
        for (size_t j = i; j > 0 && sorted_[j - 1]->order > sorted_[j]->order; --j)
            std::swap(sorted_[j - 1], sorted_[j]);
    for (const SpriteRenderer* r : sorted_) listSprite(*r);
    listParticles();
    listCanvases();
    findDamage();
    for (const PixelBox& box : damage_) paint(box);
    std::swap(steps_, shown_);
    // both lists grow together, so a steady frame allocates nothing
    steps_.reserve(shown_.capacity());
    shownBackground_ = background_;
    painted_ = true;
    return frame_;
}

// Pixels outside the damage are covered by the same steps, in the same order, as before: the
// steps both lists begin and end with are the same, and a step that changed marks where it
// was and where it is.
void DrawSystem::findDamage() {
    damage_.clear();
    // A new background shows through wherever no step covers it, which no step comparison would
    // notice, so the whole frame is repainted.
    if (!painted_ || !(shownBackground_ == background_)) {
        damage_.push_back({0, 0, frame_.width(), frame_.height()});
        return;
    }
    const size_t n = steps_.size(), m = shown_.size();
    size_t head = 0;
    while (head < n && head < m && steps_[head].looksLike(shown_[head])) ++head;
    size_t tail = 0;
    // The limits n - head and m - head keep a step from counting in both the head and the tail. If
    // the frame showed A A and now lists A, head is 1 and tail must stay 0, so that the second A
    // is marked as gone.
    while (tail < n - head && tail < m - head &&
           steps_[n - 1 - tail].looksLike(shown_[m - 1 - tail]))
        ++tail;
    // Shown A B C D and now A X C D gives head 1 and tail 2: this loop marks X and the next marks
    // B. For a pure insertion the second range is empty.
    for (size_t i = head; i < n - tail; ++i) addDamage(steps_[i].reach);
    for (size_t i = head; i < m - tail; ++i) addDamage(shown_[i].reach);
}

// Keeps the damage a few boxes that do not overlap, merging where they would.
void DrawSystem::addDamage(PixelBox box) {
    if (box.empty()) return;
    // A merged box may overlap boxes that the smaller one missed, so the search starts over after
    // each merge. It ends because each round removes one box from damage_. A ninth separate box is
    // first merged into one of the eight, so the count never passes kMaxDamageBoxes.
    for (;;) {
        auto overlapping = std::find_if(damage_.begin(), damage_.end(),
                                        [&](const PixelBox& d) { return d.overlaps(box); });
        if (overlapping == damage_.end() && damage_.size() == kMaxDamageBoxes) {
            // full: into the box that grows least
            overlapping = std::min_element(
                damage_.begin(), damage_.end(), [&](const PixelBox& a, const PixelBox& b) {
                    // Compares the area added, not the final area: a 10x10 box whose union with
                    // the new one is 20x10 grows by 100, one whose union is 100x10 by 900, so the
                    // first is taken.
                    return a.unite(box).area() - a.area() < b.unite(box).area() - b.area();
                });
        }
        if (overlapping == damage_.end()) break;
        box = box.unite(*overlapping);
        damage_.erase(overlapping);
    }
    damage_.push_back(box);
}

// Rebuilds the box from the background up. Unchanged steps that overlap it are drawn again too,
// since clearing wiped them and they may lie under or over the step that changed.
void DrawSystem::paint(const PixelBox& box) {
    Painter painter(frame_, box);
    painter.clear(background_);
    for (const Step& step : steps_) {
        if (!step.reach.overlaps(box)) continue;
        if (step.texture) {
            painter.drawImage(*step.texture, step.at, step.colour);
        } else {
            painter.fillRect(step.rect, step.colour);
        }
    }
}

void DrawSystem::listImage(const Bitmap& texture, const SpriteTransform& at, Color colour) {
    const PixelBox reach = measure_.reach(texture, at);
    // A step that reaches no pixel is dropped, so something moving outside the frame causes no
    // damage.
    if (reach.empty()) return;
    // Only the address of the picture is kept, so the bitmap has to stay alive until paint() has
    // run in the same draw().
    steps_.push_back({&texture, texture.version(), at, {}, colour, reach});
}

void DrawSystem::listParticles() {
    const float ppu = pixelsPerUnit();
    for (const ParticleRenderer* r : particles_) {
        const auto* system = r->gameObject().getComponent<ParticleSystem>();
        if (!system) continue;
        for (const Particle& p : system->particles()) {
            // At least one pixel, so a tiny particle still shows. In a frame 1920 high a unit is
            // 100 pixels, so a size of 0.2 gives 20.
            const int px = std::max(1, int(std::lround(p.size * ppu)));
            // The world's origin is the middle of the frame and its y points up, while pixel rows
            // count down, hence the minus: in a frame 1920 high, y = 1 lands on row 860.
            const Vec2 at{float(frame_.width()) / 2 + p.position.x * ppu,
                          float(frame_.height()) / 2 - p.position.y * ppu};
            listImage(sprites_.image(kParticleSprite, px, px), {at, 0, {1, 1}}, p.color);
        }
    }
}

void DrawSystem::listCanvases() {
    canvases_.clear();
    for (Canvas* c : Canvas::live()) {
        const GameObject* parent = c->gameObject().parent();
        // a canvas inside another is drawn with it
        if (&c->engine() == &engine_ && !(parent && canvasOf(*parent))) canvases_.push_back(c);
    }
    // The strict comparison leaves canvases of equal sortOrder in the order Canvas::live() gave
    // them.
    for (size_t i = 1; i < canvases_.size(); ++i)
        for (size_t j = i; j > 0 && canvases_[j - 1]->sortOrder > canvases_[j]->sortOrder; --j)
            std::swap(canvases_[j - 1], canvases_[j]);
    for (Canvas* c : canvases_) listWidgets(c->gameObject());
    // Counts frames since the last sweep: after one at frame 1000 the next comes at 1301 at the
    // earliest.
    if (engine_.time().frameCount() - lastSweep_ > 300) forgetGoneLabels();
}

void DrawSystem::listWidgets(const GameObject& object) {
    // Ends the whole branch, children included, whereas a disabled component below is skipped
    // alone.
    if (!object.activeInHierarchy()) return;
    const float k = float(frame_.height()) / Canvas::kReferenceSize.y;
    // Laid out only when something on it is drawn: most objects of a screen merely group others.
    std::optional<Rect> rect;
    Vec2 centre, size;
    for (const auto& c : object.components()) {
        if (!c->enabled()) continue;
        const auto* image = dynamic_cast<const Image*>(c.get());
        const auto* label = image ? nullptr : dynamic_cast<const TextLabel*>(c.get());
        if (!image && !label) continue;
        if (!rect) {
            rect = screenRect(object);
            // Without a rectangle nothing on this object can be placed, but the break leaves only
            // the component loop: the children are still visited.
            if (!rect) break;
            centre = rect->center() * k;
            size = rect->size() * k;
        }
        if (label) {
            listLabel(*label, centre, size);
            continue;
        }
        const Color colour = image->color();
        if (colour.a <= 0 || size.x < 1 || size.y < 1) continue;
        // An image without a sprite is a flat rectangle in its own colour; the null texture makes
        // paint() fill it.
        if (image->sprite.empty()) {
            const PixelRect box{centre.x - size.x / 2, centre.y - size.y / 2, size.x, size.y};
            const PixelBox reach = measure_.reach(box);
            if (!reach.empty()) steps_.push_back({nullptr, 0, {}, box, colour, reach});
        } else {
            const Bitmap& b =
                sprites_.image(image->sprite, int(std::lround(size.x)), int(std::lround(size.y)));
            // a negative scale mirrors the picture, as in the world
            const Vec2 scale = object.worldScale();
            listImage(b, {centre, 0, {scale.x < 0 ? -1.f : 1.f, scale.y < 0 ? -1.f : 1.f}}, colour);
        }
    }
    // Children come after the object's own components, so they cover their parent, and later
    // siblings cover earlier ones.
    for (const auto& child : object.children()) listWidgets(*child);
}

void DrawSystem::listLabel(const TextLabel& label, const Vec2& centre, const Vec2& size) {
    if (label.text().empty() || label.color().a <= 0 || size.x < 1 || size.y < 1) return;
    const Handle h = label.handle();
    // Index and generation together form the key, so two labels with the same index but different
    // generations never share a cache.
    const uint64_t key = (uint64_t(h.index) << 32) | h.generation;
    auto it = labels_.find(key);
    if (it == labels_.end())
        it = labels_
                 .emplace(key, LabelEntry{const_cast<TextLabel*>(&label),
                                          std::make_unique<TextLabelCache>(text_)})
                 .first;
    TextLabelCache& cache = *it->second.cache;
    const int before = cache.renderCount();
    // The label's colour is already part of the style it is rendered with, so the tint stays at
    // its default.
    listImage(cache.render(label.text(), labelStyle(label, size)), {centre, 0, {1, 1}}, {});
    // Adds only what this call rendered: nothing when the cache still held the picture.
    labelRenders_ += cache.renderCount() - before;
}

TextStyle DrawSystem::labelStyle(const TextLabel& label, const Vec2& size) const {
    const float k = float(frame_.height()) / Canvas::kReferenceSize.y;
    TextStyle style;
    style.sizePx = label.fontSize() * k;
    style.colour = label.color();
    style.boxWidth = int(std::lround(size.x));
    style.boxHeight = int(std::lround(size.y));
    style.align = TextAlign(int(label.alignment()));  // both list the nine in the same order
    // The label counts extra pixels between words; the text layer hundredths of the font size.
    style.wordSpacing = label.fontSize() > 0 ? label.wordSpacing() / label.fontSize() * 100 : 0;
    return style;
}

// Drops the caches of labels that no longer exist; without it labels_ would grow with each label
// ever drawn.
void DrawSystem::forgetGoneLabels() {
    lastSweep_ = engine_.time().frameCount();
    std::erase_if(labels_, [](const auto& e) { return !e.second.label; });
}

void DrawSystem::listSprite(const SpriteRenderer& r) {
    if (r.sprite.empty() || r.color().a <= 0) return;
    const GameObject& o = r.gameObject();
    const float ppu = pixelsPerUnit();
    const Vec2 scale = o.worldScale();
    // Rasterized once per pixel size; mirroring and turning happen when compositing.
    const int w = std::max(1, int(std::lround(std::fabs(r.size.x * scale.x) * ppu)));
    const int h = std::max(1, int(std::lround(std::fabs(r.size.y * scale.y) * ppu)));
    // A sprite more than four frames wide or high is not drawn at all, which bounds the size of
    // the pictures asked of the cache.
    if (w > 4 * frame_.width() || h > 4 * frame_.height()) return;
    const Bitmap& texture = sprites_.image(r.sprite, w, h);
    const Vec2 p = o.worldPosition();
    SpriteTransform at;
    at.centre = {float(frame_.width()) / 2 + p.x * ppu, float(frame_.height()) / 2 - p.y * ppu};
    at.rotation = o.worldRotation();
    // The pixel size was taken from absolute values, so the sign of the scale is passed on here as
    // mirroring. The magnitude stays 1 because the picture already has its final size.
    at.scale = {scale.x < 0 ? -1.f : 1.f, scale.y < 0 ? -1.f : 1.f};
    listImage(texture, at, r.color());
}

// Runs a full draw(), so afterwards damage() tells what this call painted, not the draw before it.
// `error` is written only on failure.
bool DrawSystem::screenshot(const std::string& path, std::string& error) {
    draw();
    if (writePng(frame_, path)) return true;
    error = "cannot write " + path;
    return false;
}

}  // namespace eng
