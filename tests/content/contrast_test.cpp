// Every text on every screen, in English and in Arabic, stands out from what is behind it.
//
// Each screen is drawn at the window's size. A label's text pixels are those that change when
// that label alone is hidden; its contrast is the median, over its glyph cores (the pixels that
// change most), of the contrast ratio between the pixel with the text and the same pixel
// without it. So antialiasing, pictures and gradients behind a text, and veils over it, are
// measured as the player sees them. Left out are labels nobody is meant to read: under a
// dimming veil (behind a pop-up), wholly covered by a message, or on a greyed-out control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "content/prefabs/replay_controls.h"
#include "content/scenes/scenes.h"
#include "engine/core/engine.h"
#include "engine/draw/draw_system.h"
#include "engine/ui/button.h"
#include "engine/ui/canvas.h"
#include "engine/ui/image.h"
#include "engine/ui/rect.h"
#include "engine/ui/text_label.h"
#include "engine/anim/animator.h"
#include "game/core/game_manager.h"
#include "game/gameplay/catch_feedback.h"
#include "game/gameplay/drops_controller.h"
#include "game/gameplay/level_controller.h"
#include "game/core/parental_gate_control.h"
#include "game/core/toggle_button.h"
#include "tests/content/content_program.h"

namespace {

using content::testing::kFrame;
constexpr double kLeast = 4.5;

// The program at the window's size, over a save with the language and the tutorial asked for.
struct Program : content::testing::Program {
    Program(int language, bool tutorial) : content::testing::Program(7, 540, 960) {
        std::ofstream(folder.path("DataFile.data"))
            << R"({"language": )" << language
            << R"(, "parentalGate": false, "rewardedCoins": 1, "tutorial": )"
            << (tutorial ? "true" : "false") << "}";
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) engine.frame(kFrame);
    }
};

double linear(std::uint32_t channel) {
    const double c = double(channel & 0xff) / 255;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(std::uint32_t argb) {
    return 0.2126 * linear(argb >> 16) + 0.7152 * linear(argb >> 8) + 0.0722 * linear(argb);
}

double ratio(std::uint32_t a, std::uint32_t b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

int difference(std::uint32_t a, std::uint32_t b) {
    int d = 0;
    for (int shift : {0, 8, 16})
        d = std::max(d, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return d;
}

// The labels drawn after the last veil, in drawing order.
struct Walk {
    std::vector<eng::TextLabel*> labels;
    void visit(eng::GameObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components()) {
            if (!c->enabled()) continue;
            if (auto* l = dynamic_cast<eng::TextLabel*>(c.get())) labels.push_back(l);
            if (auto* i = dynamic_cast<eng::Image*>(c.get()); i && i->sprite.empty() && veil(o, *i))
                labels.clear();
        }
        for (const auto& child : o.children()) visit(*child);
    }
    // A tint over nearly all of the screen (a panel slid away off it covers nothing).
    static bool veil(const eng::GameObject& o, const eng::Image& i) {
        const auto r = eng::screenRect(o);
        if (!r || i.color().a < 0.3f) return false;
        const eng::Vec2 screen = eng::Canvas::kReferenceSize;
        const float w = std::min(r->max.x, screen.x) - std::max(r->min.x, 0.f);
        const float h = std::min(r->max.y, screen.y) - std::max(r->min.y, 0.f);
        return w > 0 && h > 0 && w * h >= 0.9f * screen.x * screen.y;
    }
};

bool greyedOut(const eng::GameObject& o) {
    for (const eng::GameObject* up = &o; up; up = up->parent()) {
        if (auto* b = up->getComponent<eng::Button>(); b && !b->interactable) return true;
        if (auto* t = up->getComponent<game::ToggleButton>(); t && t->disabled) return true;
    }
    return false;
}

std::vector<eng::TextLabel*> topLabels() {
    std::vector<eng::Canvas*> canvases;
    for (eng::Canvas* c : eng::Canvas::live()) {
        const eng::GameObject* parent = c->gameObject().parent();
        if (!(parent && eng::canvasOf(*parent))) canvases.push_back(c);
    }
    std::stable_sort(canvases.begin(), canvases.end(),
                     [](auto* a, auto* b) { return a->sortOrder < b->sortOrder; });
    Walk walk;
    for (eng::Canvas* c : canvases) walk.visit(c->gameObject());
    return walk.labels;
}

// The labels of the frame whose text does not stand out enough, one line each.
std::vector<std::string> faintLabels(Program& p) {
    std::vector<std::string> faint;
    p.draw.invalidate();
    const eng::Bitmap with = p.draw.draw();
    const float k = float(with.height()) / eng::Canvas::kReferenceSize.y;
    for (eng::TextLabel* label : topLabels()) {
        if (label->text().empty() || label->color().a < 0.99f) continue;
        if (greyedOut(label->gameObject())) continue;
        const auto rect = eng::screenRect(label->gameObject());
        if (!rect) continue;
        const eng::Color colour = label->color();
        label->setColor({colour.r, colour.g, colour.b, 0});
        p.draw.invalidate();
        const eng::Bitmap& without = p.draw.draw();
        label->setColor(colour);
        const int x0 = std::max(0, int(rect->min.x * k)), y0 = std::max(0, int(rect->min.y * k));
        const int x1 = std::min(with.width(), int(std::ceil(rect->max.x * k)));
        const int y1 = std::min(with.height(), int(std::ceil(rect->max.y * k)));
        int most = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                most = std::max(most, difference(with.pixel(x, y), without.pixel(x, y)));
        if (most < 40) continue;  // wholly covered
        std::vector<double> cores;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                if (difference(with.pixel(x, y), without.pixel(x, y)) * 10 >= most * 8)
                    cores.push_back(ratio(with.pixel(x, y), without.pixel(x, y)));
        if (cores.size() < 4) continue;  // wholly covered or outside the frame
        std::nth_element(cores.begin(), cores.begin() + long(cores.size() / 2), cores.end());
        const double measured = cores[cores.size() / 2];
        if (measured < kLeast) {
            std::ostringstream line;
            line.precision(3);
            line << label->gameObject().path() << " \"" << label->text() << "\": " << measured;
            faint.push_back(line.str());
        }
    }
    p.draw.invalidate();
    p.draw.draw();
    return faint;
}

// The captions of the frame's buttons that do not fit on one line of their box: the player
// would read half of them.
std::vector<std::string> cutCaptions(Program& p) {
    eng::TextRenderer text;
    const float k = float(p.draw.frame().height()) / eng::Canvas::kReferenceSize.y;
    std::vector<std::string> cut;
    for (eng::TextLabel* label : topLabels()) {
        const eng::GameObject* owner = label->gameObject().parent();
        if (label->text().empty() || !owner || !owner->getComponent<eng::Button>()) continue;
        const auto rect = eng::screenRect(label->gameObject());
        if (!rect) continue;
        const eng::Vec2 box = rect->size() * k;
        const float width = text.measureWidth(label->text(), p.draw.labelStyle(*label, box));
        if (width > box.x) {
            std::ostringstream line;
            line << label->gameObject().path() << " \"" << label->text() << "\": " << width
                 << " px in " << box.x;
            cut.push_back(line.str());
        }
    }
    return cut;
}

void click(Program& p, const char* target) {
    eng::GameObject* o = p.engine.find(target);
    ASSERT_NE(o, nullptr) << target;
    o->getComponent<eng::Button>()->click();
    p.frames(20);
}

// Starts the game of a game screen, as a tap on its start prompt does.
void startGame(Program& p) {
    p.frames(60);  // the prompt comes up
    for (const char* prompt : {"enStartText", "arStartText"})
        if (eng::GameObject* o = p.engine.find(prompt); o && o->activeInHierarchy())
            o->getComponent<eng::Button>()->click();
    p.frames(60);
}

// An amulet's veil fades in, its banner drops and its "x2" pops, as a catch of it does.
void amulet(Program& p, game::CollectableType kind) {
    startGame(p);
    game::DropsController* drops = game::LevelController::instance->drops.get();
    const bool evil = kind == game::CollectableType::evilAmulet;
    (evil ? drops->evilAmuletBG : drops->luckyAmuletBG)->setBool("fade_in", true);
    game::CatchFeedback::instance->AmuletStarted({0, 0}, kind);
    if (!evil) drops->x2Text->setTrigger("trigger");
    p.frames(9);  // the banner is down, the pop at its full size
}

// A game that ends well: Zureza Zozezi with a new record and its coins, or a finished Dodoz
// Udozi game.
void endWell(Program& p) {
    startGame(p);
    game::GameManager* gm = game::GameManager::instance.get();
    gm->ff_highscore = 10;
    gm->scores = 2150;
    gm->diffeculty = 215;
    if (game::LevelController::instance->mode() == game::LevelMode::VivarIzozi)
        gm->totalScores = 0;
    else
        gm->hits = 10;
    p.frames(110);
}

struct Shot {
    const char* name;
    int scene;
    std::function<void(Program&)> then;  // brings the screen to the state shown
    bool tutorial = false;
};

const Shot kShots[] = {
    {"first screen", 0, nullptr},
    {"title", 1, nullptr},
    {"mode selection", 2, nullptr},
    {"difficulty", 3, nullptr},
    {"Zureza Zozezi", 4, nullptr},
    {"Dodoz Udozi", 5, nullptr},
    {"settings", 7, nullptr},
    {"leaderboard", 8, nullptr},
    {"leaderboard with its web page", 8,
     [](Program& p) {  // shown where the cloud has a page of the board
         p.engine.find("webPageBtn")->setActive(true);
         p.frames(5);
     }},
    {"agreement", 10, nullptr},
    {"shop", 11, nullptr},
    {"shop item", 11, [](Program& p) { click(p, "slot1"); }},
    {"shop refusal", 11,
     [](Program& p) {
         click(p, "slot1");
         click(p, "buyBtn");
     }},
    {"shop question", 11,
     [](Program& p) {
         click(p, "slot0");
         click(p, "buyBtn");
     }},
    {"shop purchase", 11,
     [](Program& p) {
         click(p, "slot0");
         click(p, "buyBtn");
         click(p, "yesBtn");
     }},
    {"Apple sign-in", 12, nullptr},
    {"a game started", 4, startGame},
    {"the tutorial", 5, nullptr, true},
    {"pause", 4,
     [](Program& p) {
         startGame(p);
         click(p, "pauseBtn");
     }},
    {"game over", 4,
     [](Program& p) {
         startGame(p);
         game::GameManager::instance->hits = 10;
         p.frames(150);
     }},
    {"parental gate", 1,
     [](Program& p) {
         game::GameManager::instance->parentalGateControl->Show();
         p.frames(20);
     }},
    {"parental gate, a wrong answer", 1,
     [](Program& p) {
         game::GameManager::instance->parentalGateControl->Show();
         game::GameManager::instance->parentalGateControl->CheckAnswer("9");
         p.frames(20);
     }},
    {"the Doredero", 4,
     [](Program& p) {
         startGame(p);
         game::CatchFeedback::instance->Transformed();
         p.frames(9);
     }},
    {"the lucky amulet", 4, [](Program& p) { amulet(p, game::CollectableType::luckyAmulet); }},
    {"the evil amulet", 4, [](Program& p) { amulet(p, game::CollectableType::evilAmulet); }},
    {"a new record", 4, endWell},
    {"Dodoz Udozi finished", 5, endWell},
    {"a replay's bar", 4,
     [](Program& p) {
         startGame(p);
         const bool arabic = game::rightToLeft(game::GameManager::instance->language);
         const content::ReplayBar bar = content::replayBar(*p.engine.activeScene(), arabic);
         bar.about->setText(arabic ? "زوريزا زوزيزي: 2160 نقطة، 2027-01-04"
                                   : "Zureza Zozezi: 2160 points, 2027-01-04");
         bar.pauseSymbol->setText("\u25B6");
         p.frames(5);
     }},
    {"a save notice", 1,
     [](Program& p) {
         p.engine.find("saveNotice")->getComponent<eng::Animator>()->setTrigger("restored");
         p.frames(10);
     }},
};

class Contrast : public ::testing::TestWithParam<int> {};

// Every screen of the table, set up as a player sees it, with nothing that `faults` finds on it.
void expectOnEveryShot(int language, const std::string& what,
                       const std::function<std::vector<std::string>(Program&)>& faults) {
    for (const Shot& shot : kShots) {
        SCOPED_TRACE(shot.name);
        Program p(language, shot.tutorial);
        p.engine.loadSceneNow(shot.scene);
        p.frames(40);
        if (shot.then) shot.then(p);
        const auto found = faults(p);
        std::string all;
        for (const auto& f : found) all += "\n  " + f;
        EXPECT_TRUE(found.empty()) << what << ":" << all;
    }
}

TEST_P(Contrast, EveryTextOfEveryScreenStandsOutFromWhatIsBehindIt) {
    std::ostringstream what;
    what << "texts below " << kLeast << ":1";
    expectOnEveryShot(GetParam(), what.str(), faintLabels);
}

TEST_P(Contrast, EveryButtonCaptionFitsOnOneLineOfItsButton) {
    expectOnEveryShot(GetParam(), "captions cut", cutCaptions);
}

INSTANTIATE_TEST_SUITE_P(Languages, Contrast, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 2 ? "Arabic" : "English"; });

}  // namespace
