/*
 * Turns the central GameManager state into JSON and writes single fields back from text. One table
 * pairs each plain field's name with a member pointer held in a variant; the reader visits every
 * entry and the writer visits the one whose name matches, so a field added to the table is both
 * reported and settable. References to scene objects stand outside the table and are only read, as
 * paths. The level report instead asks the screen's controller to describe itself and adds the
 * flags of its start prompts.
 */
#include "app/state_report.h"

#include <charconv>
#include <variant>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/ui/text_label.h"
#include "game/audio/audio_controller.h"
#include "game/core/game_manager.h"
#include "game/core/parental_gate_control.h"
#include "game/core/player_data.h"
#include "game/gameplay/level_controller.h"
#include "game/gameplay/start_text.h"

namespace game {

using nlohmann::json;

namespace {

using GM = GameManager;
using Member = std::variant<int GM::*, bool GM::*, std::string GM::*, DiffcultyLevel GM::*,
                            ControllerType GM::*>;

// The name is both the JSON key and the text matched on writing. The variant's alternative gives
// std::visit the field's type, so a field of a new type needs a new alternative in Member.
struct Field {
    const char* name;
    Member member;
};

// Every plain field of the central state, in declaration order.
const Field kFields[] = {
    {"scores", &GM::scores},
    {"hits", &GM::hits},
    {"diffeculty", &GM::diffeculty},
    {"failed", &GM::failed},
    {"finish", &GM::finish},
    {"totalScores", &GM::totalScores},
    {"level", &GM::level},
    {"rewardedCoins", &GM::rewardedCoins},
    {"yumblerFruits", &GM::yumblerFruits},
    {"cruncherFruits", &GM::cruncherFruits},
    {"itemAmulet", &GM::itemAmulet},
    {"newCoinsAmount", &GM::newCoinsAmount},
    {"controllerType", &GM::controllerType},
    {"retryLevel", &GM::retryLevel},
    {"pauseScreenShowed", &GM::pauseScreenShowed},
    {"play", &GM::play},
    {"titleScreenTranisition", &GM::titleScreenTranisition},
    {"ff_highscore", &GM::ff_highscore},
    {"userId", &GM::userId},
    {"parentalGate", &GM::parentalGate},
    {"language", &GM::language},
    {"sound", &GM::sound},
    {"tutorial", &GM::tutorial},
    {"allowToConnect", &GM::allowToConnect},
    {"showInLeaderBoard", &GM::showInLeaderBoard},
    {"askedToConnect", &GM::askedToConnect},
    {"agreementAccepted", &GM::agreementAccepted},
    {"agreementScreenShowed", &GM::agreementScreenShowed},
    {"connected", &GM::connected},
    {"connected1stTime", &GM::connected1stTime},
    {"itemsLoaded", &GM::itemsLoaded},
    {"ffScoresLoaded", &GM::ffScoresLoaded},
    {"errorItemPosting", &GM::errorItemPosting},
    {"errorItemLoading", &GM::errorItemLoading},
    {"errorFFPosting", &GM::errorFFPosting},
    {"level1", &GM::level1},
    {"level2", &GM::level2},
    {"level3", &GM::level3},
    {"level4", &GM::level4},
    {"level5", &GM::level5},
    {"level6", &GM::level6},
};

// Accepts a value's name or its number, trying 0 to N-1: with N = 5, "4" can match and "5" cannot.
// `out` is left alone when nothing matches, so callers may pass the live field itself.
template <class E, size_t N>
bool parseEnum(const std::string& text, E& out, const char* (*nameOf)(E)) {
    for (size_t i = 0; i < N; ++i)
        if (text == nameOf(E(i)) || text == std::to_string(i)) {
            out = E(i);
            return true;
        }
    return false;
}

// The whole text must be a number: "12x" stops short of the end and fails, though `out` already
// holds 12, so read `out` only after true. Empty text, a leading plus and overflow fail too.
bool parseInt(const std::string& text, int& out) {
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, out);
    return ec == std::errc() && p == end;
}

template <class T>
json path(const eng::Ref<T>& r) {
    if (!r) return nullptr;
    return r->gameObject().path();
}

}  // namespace

json describeGameManager(const GameManager& gm) {
    json out = json::object();
    for (const Field& f : kFields)
        std::visit(
            [&](auto m) {
                using T = std::decay_t<decltype(gm.*m)>;
                if constexpr (std::is_enum_v<T>)
                    out[f.name] = name(gm.*m);
                else
                    out[f.name] = gm.*m;
            },
            f.member);
    // These references are not in kFields, so setGameManagerField answers that there is no such
    // field.
    out["mainCoinsContainer"] = path(gm.mainCoinsContainer);
    out["mainCoinsText"] = path(gm.mainCoinsText);
    out["mainCoinsTextStroke"] = path(gm.mainCoinsTextStroke);
    out["savingContainer"] = path(gm.savingContainer);
    out["_audio"] = path(gm._audio);
    // blockPanel answers path() directly, without the gameObject() step the helper takes.
    out["blockPanel"] = gm.blockPanel ? json(gm.blockPanel->path()) : json(nullptr);
    out["loadingPanel"] = path(gm.loadingPanel);
    out["parentalGateControl"] = path(gm.parentalGateControl);
    return out;
}

std::string setGameManagerField(GameManager& gm, std::string_view field, const std::string& value) {
    for (const Field& f : kFields) {
        if (field != f.name) continue;
        bool ok = true;
        std::visit(
            [&](auto m) {
                using T = std::decay_t<decltype(gm.*m)>;
                if constexpr (std::is_same_v<T, bool>) {
                    ok = value == "true" || value == "false";
                    if (ok) gm.*m = value == "true";
                } else if constexpr (std::is_same_v<T, int>) {
                    int n = 0;
                    // inRange must hand the number back unchanged; a value it would alter is
                    // refused, not clamped.
                    ok = parseInt(value, n) && PlayerData::inRange(f.name, n) == n;
                    if (ok) gm.*m = n;
                } else if constexpr (std::is_same_v<T, std::string>) {
                    gm.*m = value;
                } else if constexpr (std::is_same_v<T, DiffcultyLevel>) {
                    ok = parseEnum<T, 5>(value, gm.*m, &name);
                } else {
                    // ControllerType is the one type left here; a further alternative in Member
                    // would fall into this branch too.
                    ok = parseEnum<T, 4>(value, gm.*m, &name);
                }
            },
            f.member);
        return ok ? std::string()
                  : "bad value " + value + " for " + f.name + " (a value it can hold)";
    }
    return "no central-state field " + std::string(field);
}

json describeLevel(const LevelController& level) {
    json out;
    level.describe(out);
    // Only this part is returned; anything else describe() puts into `out` is dropped.
    json& l = out["level"];
    for (bool arabic : {true, false})
        if (StartText* p = level.prompt(arabic))
            l[arabic ? "arStartText" : "enStartText"] = {{"startGame", p->startGame}};
    return l;
}

}  // namespace game
