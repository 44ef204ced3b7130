// Pango layouts for labels: alignment in the box, word spacing, drawing and measuring.
#include "engine/platform/render/text_renderer.h"

#include <pango/pangocairo.h>

#include <algorithm>

#include "engine/platform/render/bitmap_cache.h"

namespace eng {
namespace {

double pixels(int pangoUnits) {
    return double(pangoUnits) / PANGO_SCALE;
}

// How far along the free space the text sits: 0 at the left or top, 1 at the right or bottom
// (TextAlign lists the nine in reading order, three to a row).
double horizontalShare(TextAlign a) {
    return double(int(a) % 3) / 2;
}
double verticalShare(TextAlign a) {
    return double(int(a) / 3) / 2;
}

// Word spacing becomes letter spacing on the space characters alone.
PangoAttrList* wordSpacing(const std::string& text, const TextStyle& style) {
    PangoAttrList* list = pango_attr_list_new();
    const int extra = int(style.wordSpacing / 100 * style.sizePx * PANGO_SCALE);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ' ') continue;
        PangoAttribute* spacing = pango_attr_letter_spacing_new(extra);
        spacing->start_index = guint(i);
        spacing->end_index = guint(i + 1);
        pango_attr_list_insert(list, spacing);
    }
    return list;
}

}  // namespace

struct TextRenderer::Pango {
    PangoContext* context;
    PangoLayout* layout;

    Pango() : context(pango_font_map_create_context(pango_cairo_font_map_get_default())) {
        // Unhinted greyscale glyphs, so labels look and measure the same whatever the desktop's
        // font settings.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(context, options);
        cairo_font_options_destroy(options);
        layout = pango_layout_new(context);
    }
    ~Pango() {
        g_object_unref(layout);
        g_object_unref(context);
    }
    Pango(const Pango&) = delete;
    Pango& operator=(const Pango&) = delete;

    // Lays the text out, wrapping at wrapWidth pixels unless it is zero.
    void layOut(const std::string& text, const TextStyle& style, int wrapWidth) {
        PangoFontDescription* font = pango_font_description_new();
        pango_font_description_set_family(font, (style.family + ",Noto Sans Arabic").c_str());
        pango_font_description_set_absolute_size(font, style.sizePx * PANGO_SCALE);
        pango_layout_set_font_description(layout, font);
        pango_font_description_free(font);

        pango_layout_set_text(layout, text.data(), int(text.size()));
        PangoAttrList* attributes = style.wordSpacing != 0 ? wordSpacing(text, style) : nullptr;
        pango_layout_set_attributes(layout, attributes);
        if (attributes) pango_attr_list_unref(attributes);

        pango_layout_set_width(layout, wrapWidth > 0 ? wrapWidth * PANGO_SCALE : -1);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
    }
};

TextRenderer::TextRenderer() : pango_(std::make_unique<Pango>()) {}
TextRenderer::~TextRenderer() = default;

void TextRenderer::render(const std::string& text, const TextStyle& style, Bitmap& into) {
    if (into.width() != style.boxWidth || into.height() != style.boxHeight) {
        into = Bitmap(style.boxWidth, style.boxHeight);
    } else {
        std::fill_n(into.pixels(), into.width() * into.height(), 0u);
    }
    if (into.empty()) return;

    PangoLayout* layout = pango_->layout;
    pango_->layOut(text, style, style.boxWidth);
    cairo_t* cr = cairo_create(into.cache().freshSurface(into));
    pango_cairo_update_context(cr, pango_->context);
    pango_layout_context_changed(layout);
    cairo_set_source_rgba(cr, style.colour.r, style.colour.g, style.colour.b, style.colour.a);

    PangoRectangle whole;
    pango_layout_get_extents(layout, nullptr, &whole);
    const double top = (style.boxHeight - pixels(whole.height)) * verticalShare(style.align);
    // Each line is placed by hand: Pango mirrors left and right alignment for right-to-left
    // paragraphs, and ours are physical.
    PangoLayoutIter* line = pango_layout_get_iter(layout);
    do {
        PangoLayoutLine* current = pango_layout_iter_get_line_readonly(line);
        PangoRectangle extent;
        pango_layout_line_get_extents(current, nullptr, &extent);
        const double x = (style.boxWidth - pixels(extent.width)) * horizontalShare(style.align);
        cairo_move_to(cr, x - pixels(extent.x),
                      top + pixels(pango_layout_iter_get_baseline(line) - whole.y));
        pango_cairo_show_layout_line(cr, current);
    } while (pango_layout_iter_next_line(line));
    pango_layout_iter_free(line);
    cairo_destroy(cr);
    into.touch();
}

float TextRenderer::measureWidth(const std::string& text, const TextStyle& style) {
    pango_->layOut(text, style, 0);
    PangoRectangle logical;
    pango_layout_get_extents(pango_->layout, nullptr, &logical);
    return float(pixels(logical.width));
}

}  // namespace eng

// Fontconfig keeps its configuration and font matches for the life of the process (Pango's
// shared font map holds them), which the leak checker of sanitizer builds would report at exit.
// This lives beside the text code so that every program drawing text carries it.
#if defined(__SANITIZE_ADDRESS__)
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
#endif
