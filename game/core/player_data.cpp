#include "game/core/player_data.h"

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "game/core/game_manager.h"
#include "game/core/save_system.h"

namespace game {

namespace {

using nlohmann::json;

bool read(const json& value, std::string& out) {
    if (!value.is_string()) return false;
    out = value.get<std::string>();
    return true;
}

bool read(const json& value, bool& out) {
    if (!value.is_boolean()) return false;
    out = value.get<bool>();
    return true;
}

// Whole numbers only, and only those an int holds: 1.5 or 1e12 is not a count.
bool read(const json& value, int& out) {
    constexpr auto kMin = std::numeric_limits<int>::min();
    constexpr auto kMax = std::numeric_limits<int>::max();
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(kMax)) return false;
        out = int(n);
        return true;
    }
    if (!value.is_number_integer()) return false;
    const auto n = value.get<std::int64_t>();
    if (n < kMin || n > kMax) return false;
    out = int(n);
    return true;
}

}  // namespace

template <class Visit>
void PlayerData::forEachField(Visit&& visit) {
    using GM = GameManager;
    using PD = PlayerData;
    visit("userId", &GM::userId, &PD::userId);
    visit("language", &GM::language, &PD::language);
    visit("yumblerFruits", &GM::yumblerFruits, &PD::yumblerFruits);
    visit("cruncherFruits", &GM::cruncherFruits, &PD::cruncherFruits);
    visit("itemAmulet", &GM::itemAmulet, &PD::itemAmulet);
    visit("rewardedCoins", &GM::rewardedCoins, &PD::rewardedCoins);
    visit("ff_highscore", &GM::ff_highscore, &PD::ff_highscore);
    visit("sound", &GM::sound, &PD::sound);
    visit("tutorial", &GM::tutorial, &PD::tutorial);
    visit("allowToConnect", &GM::allowToConnect, &PD::allowToConnect);
    visit("connected1stTime", &GM::connected1stTime, &PD::connected1stTime);
    visit("showInLeaderBoard", &GM::showInLeaderBoard, &PD::showInLeaderBoard);
    visit("askedToConnect", &GM::askedToConnect, &PD::askedToConnect);
    visit("agreementAccepted", &GM::agreementAccepted, &PD::agreementAccepted);
    visit("itemLoaded", &GM::itemsLoaded, &PD::itemLoaded);  // the names differ
    visit("ffScoresLoaded", &GM::ffScoresLoaded, &PD::ffScoresLoaded);
    visit("parentalGate", &GM::parentalGate, &PD::parentalGate);
    visit("errorItemPosting", &GM::errorItemPosting, &PD::errorItemPosting);
    visit("errorItemLoading", &GM::errorItemLoading, &PD::errorItemLoading);
    visit("errorFFPosting", &GM::errorFFPosting, &PD::errorFFPosting);
}

PlayerData::PlayerData(const GameManager& data) {
    forEachField([&](const char*, auto from, auto to) { this->*to = data.*from; });
}

void PlayerData::SaveData() const {
    SaveSystem::SaveData(*this);
}

void PlayerData::applyTo(GameManager& target) const {
    forEachField([&](const char*, auto to, auto from) { target.*to = this->*from; });
}

std::string PlayerData::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    forEachField([&](const char* name, auto, auto field) { out[name] = this->*field; });
    // A user id that is not valid UTF-8 is written with replacement characters instead of
    // failing the whole save.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

std::optional<PlayerData> PlayerData::fromJson(std::string_view text, std::string* why) {
    const json in = json::parse(text, nullptr, /*allow_exceptions=*/false);
    std::string problem;
    if (in.is_discarded()) {
        problem = "not JSON";
    } else if (!in.is_object()) {
        problem = "not a JSON object";
    }
    PlayerData data;
    forEachField([&](const char* name, auto, auto field) {
        if (!problem.empty()) return;
        const auto it = in.find(name);
        if (it == in.end()) {
            problem = std::string("no field \"") + name + "\"";
        } else if (!read(*it, data.*field)) {
            problem = std::string("field \"") + name + "\" has the wrong type";
        }
    });
    if (problem.empty()) return data;
    if (why) *why = problem;
    return std::nullopt;
}

}  // namespace game
