// The busiest frame of play, 200 sprites and 30 labels, for the test of steady drawing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/render/painter.h"
#include "engine/platform/render/svg_cache.h"
#include "engine/platform/render/text_label_cache.h"

namespace eng::test {

// The busiest frame of play: 200 fruit-sized sprites (some turned, mirrored, faded or tinted)
// and 30 labels in English and Arabic over a 540 x 960 screen.
class BusyFrame {
  public:
    // The painter is built on screen_, which therefore has to be declared ahead of it: members are
    // constructed in declaration order.
    BusyFrame() : painter_(screen_) {
        art_.add("fruit",
                 R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100">)"
                 R"(<defs><radialGradient id="g"><stop offset="0" stop-color="#ffd54f"/>)"
                 R"(<stop offset="1" stop-color="#e65100"/></radialGradient></defs>)"
                 R"svg(<circle cx="50" cy="55" r="42" fill="url(#g)"/>)svg"
                 R"(<path d="M50 14 q12 -12 22 -4" stroke="#2e7d32" stroke-width="6"/></svg>)");
        for (int i = 0; i < 30; ++i) {
            // One cache per label, so each is asked for the same text and style in every draw().
            labels_.push_back(std::make_unique<TextLabelCache>(text_));
            // Built once here, so draw() itself makes no strings.
            texts_.push_back(i % 2 ? "النتيجة " + std::to_string(i * 10)
                                   : "Score " + std::to_string(i * 10));
        }
    }

    void draw() {
        painter_.clear({0.2f, 0.5f, 0.8f, 1});
        const Bitmap& fruit = art_.image("fruit", 100, 100);
        for (int i = 0; i < 200; ++i) {
            // The remainder is taken before 40 is added, so x stays in 40..499 and y in 40..919.
            // Sprite 13 gets x = 40 + 481 % 460 = 61.
            SpriteTransform at{{float(40 + i * 37 % 460), float(40 + i * 53 % 880)}};
            if (i % 4 == 0) at.rotation = float(i * 7 % 360);
            if (i % 5 == 0) at.scale.x = -1;
            Color multiplier;
            if (i % 7 == 0) multiplier.a = 0.6f;
            // Replaces the whole colour, alpha included, so sprite 77, a multiple of both 7 and
            // 11, is tinted but not faded.
            if (i % 11 == 0) multiplier = {1, 0.4f, 0.4f, 1};
            painter_.drawImage(fruit, at, multiplier);
        }
        for (int i = 0; i < 30; ++i) {
            TextStyle style;
            style.sizePx = 28;
            style.boxWidth = 240;
            style.boxHeight = 48;
            style.align = i % 2 ? TextAlign::MiddleRight : TextAlign::MiddleLeft;
            const Bitmap& label = labels_[i]->render(texts_[i], style);
            // Two columns centred at x = 130 and 410; the last label is at y = 30 + 29 * 31 = 929,
            // so its 48-high box ends at 953, inside the screen.
            painter_.drawImage(label, {{float(130 + i % 2 * 280), float(30 + i * 31)}});
        }
    }

    const Bitmap& screen() const { return screen_; }

  private:
    Bitmap screen_{540, 960};
    Painter painter_;
    SvgCache art_;
    TextRenderer text_;
    std::vector<std::unique_ptr<TextLabelCache>> labels_;
    std::vector<std::string> texts_;
};

}  // namespace eng::test
