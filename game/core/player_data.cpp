// The saved record: its fields by name, read in range, written whole.
#include "game/core/player_data.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "game/core/game_manager.h"
#include "game/core/save_system.h"

namespace game {

namespace {

using nlohmann::json;

// The `read` overloads return false on a type mismatch and leave `out` untouched, so the field
// keeps the value it had.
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
    // The library stores a parsed non-negative integer as unsigned, so this branch takes the usual
    // counts. Comparing in 64 bits before narrowing rejects 4294967296 instead of letting it wrap
    // to 0.
    if (value.is_number_unsigned()) {
        const auto n = value.get<std::uint64_t>();
        if (n > std::uint64_t(kMax)) return false;
        out = int(n);
        return true;
    }
    // Negative integers pass this point; a number written with a fraction or exponent is a float
    // and stops here, even 3.0.
    if (!value.is_number_integer()) return false;
    const auto n = value.get<std::int64_t>();
    if (n < kMin || n > kMax) return false;
    out = int(n);
    return true;
}

// The counts with a range, and their ends.
struct Limit {
    const char* field;
    int min, max;
};

constexpr int kMaxInt = std::numeric_limits<int>::max();
const Limit kLimits[] = {
    {"yumblerFruits", 0, kMaxYumblerFruits},
    {"cruncherFruits", 0, kMaxCruncherFruits},
    {"itemAmulet", 0, kMaxLuckyAmulets},
    {"rewardedCoins", 0, kMaxInt},
    {"ff_highscore", 0, kMaxInt},
    {"scores", 0, kMaxInt},
};

}  // namespace

int PlayerData::inRange(std::string_view field, int value) {
    // Language is a choice between two codes, not a range, so any other value becomes English
    // rather than the nearest code.
    if (field == "language") return value == kArabic || value == kEnglish ? value : kEnglish;
    for (const Limit& l : kLimits)
        if (field == l.field) return std::clamp(value, l.min, l.max);
    // A name without a row in `kLimits` has no bounds, and its value passes unchanged.
    return value;
}

namespace {

// Brings a count read from the file into its range; false when it was outside.
bool clampRead(const char* name, int& value) {
    // For example, `rewardedCoins` of -5 becomes 0 and the result is false, while 12 stays 12 and
    // the result is true.
    const int inside = PlayerData::inRange(name, value);
    const bool was = inside == value;
    value = inside;
    return was;
}
// Takes the strings and booleans, which have no range; for an int the plain overload above wins.
template <class T>
bool clampRead(const char*, T&) {
    return true;
}

}  // namespace

// The single list that ties a JSON name to its member in the game state and in the record;
// copying, applying, writing and reading all walk it. A field's position also decides its bit in
// `present_`, which is not written to the file, so entries may be reordered. Changing a name
// string, however, makes values in existing files count as missing. The 20 entries fit an unsigned
// long, which is sure to have only 32 bits.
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

bool PlayerData::SaveData() const {
    return SaveSystem::SaveData(*this);
}

// Copies only the fields whose bit is set, so the target keeps its own value for the rest.
// InitializeData relies on this when it sets the defaults before loading.
void PlayerData::applyTo(GameManager& target) const {
    unsigned long bit = 1;
    forEachField([&](const char*, auto to, auto from) {
        if (present_ & bit) target.*to = this->*from;
        // Shifts for skipped fields too, to stay in step with fromJson: `yumblerFruits`, third in
        // the list, has bit 4 in both.
        bit <<= 1;
    });
}

std::string PlayerData::toJson() const {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    // The ordered JSON type keeps insertion order, so the file lists the fields as forEachField
    // does.
    forEachField([&](const char* name, auto, auto field) { out[name] = this->*field; });
    // A user id that is not valid UTF-8 is written with replacement characters instead of
    // failing the whole save.
    return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

// Returns nullopt only when the text is not a JSON object; a bad field costs just that field.
// `why` may be null and is also written on success, with the notes on single fields or an empty
// string, so callers must judge success by the returned optional.
std::optional<PlayerData> PlayerData::fromJson(std::string_view text, std::string* why) {
    const json in = json::parse(text, nullptr, /*allow_exceptions=*/false);
    std::string problem;
    if (in.is_discarded()) {
        problem = "not JSON";
    } else if (!in.is_object()) {
        problem = "not a JSON object";
    }
    if (!problem.empty()) {
        if (why) *why = problem;
        return std::nullopt;
    }
    PlayerData data;
    // Starts with no field present, so each bit must be earned by a value actually read.
    data.present_ = 0;
    std::string notes;
    auto note = [&](const char* name, const char* what) {
        notes += std::string(notes.empty() ? "" : ", ") + "\"" + name + "\" " + what;
    };
    unsigned long bit = 1;
    forEachField([&](const char* name, auto, auto field) {
        const auto it = in.find(name);
        if (it == in.end()) {
            note(name, "missing");
        } else if (!read(*it, data.*field)) {
            note(name, "of the wrong type");
        } else {
            // Set before the range check: an out-of-range count is noted but still applied, with
            // its clamped value.
            data.present_ |= bit;
            if (!clampRead(name, data.*field)) note(name, "out of range");
        }
        bit <<= 1;
    });
    if (why) *why = notes;
    return data;
}

}  // namespace game
