// The two records a player keeps in the cloud database, "ff_highscore/{uid}" and
// "items/{uid}": field names, kinds and limits, their JSON form, and reading them back.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

namespace wire {

inline constexpr const char* kScoresNode = "ff_highscore";
inline constexpr const char* kItemsNode = "items";

// The field names, as both sides spell them.
namespace field {
inline constexpr const char* kUserId = "userID";
inline constexpr const char* kUsername = "username";
inline constexpr const char* kHighscore = "highscore";
inline constexpr const char* kPostData = "postData";
inline constexpr const char* kCoins = "coins";
inline constexpr const char* kYumblerFruits = "yumblerFruits";
inline constexpr const char* kCruncherFruits = "cruncherFruits";
inline constexpr const char* kLuckyAmulets = "luckyAmulets";
}  // namespace field

// What a field holds: the owner's user id, a player's name (names.h), a count from 0 to
// kMaxCount, or a flag.
enum class Kind { Id, Name, Count, Flag };
struct Field {
    const char* name;
    Kind kind;
};

// The largest count: the game keeps counts in 32-bit signed integers.
inline constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

// The best Zureza Zozezi score of a player, the name, and whether the player is listed on the
// leaderboard.
struct ScoreRecord {
    std::string userID;
    std::string username;
    int highscore = 0;
    bool postData = false;
};
inline constexpr Field kScoreFields[] = {{field::kUserId, Kind::Id},
                                         {field::kUsername, Kind::Name},
                                         {field::kHighscore, Kind::Count},
                                         {field::kPostData, Kind::Flag}};

// A player's coins and shop items.
struct ItemsRecord {
    std::string userID;
    int coins = 0;
    int yumblerFruits = 0;
    int cruncherFruits = 0;
    int luckyAmulets = 0;
};
inline constexpr Field kItemsFields[] = {{field::kUserId, Kind::Id},
                                         {field::kCoins, Kind::Count},
                                         {field::kYumblerFruits, Kind::Count},
                                         {field::kCruncherFruits, Kind::Count},
                                         {field::kLuckyAmulets, Kind::Count}};

// One compact JSON object, the fields in the order above; the name is cut to what the cloud
// keeps, and a name that is not UTF-8 goes with replacement characters rather than not at all.
std::string toJson(const ScoreRecord& record);
std::string toJson(const ItemsRecord& record);

// Whether `record` is exactly a record of those fields, each of its kind and within its limits,
// owned by `uid`. Names are checked for length only; nameFault says what else a name must not
// hold.
bool hasShape(const nlohmann::json& record, std::span<const Field> fields, const std::string& uid);

// Reading back, as the game always has: every value through its text form. A string field
// takes a string, or a number or boolean as its text; a count takes an integer, or a string that
// is a 32-bit decimal integer; a flag takes a boolean, or the string "true" or "false" in any
// case. Nothing when the member is missing or does not read.
std::optional<std::string> textField(const nlohmann::json& record, const char* name);
std::optional<int> countField(const nlohmann::json& record, const char* name);
std::optional<bool> flagField(const nlohmann::json& record, const char* name);
// What the leaderboard shows of a score record: its name, and whether its player chose to be
// listed. Anything that is not a record shows no name and is not listed.
struct Listing {
    std::optional<std::string> name;
    bool listed = false;
};
Listing listingOf(const nlohmann::json& record);
// An inventory record whose every field reads.
std::optional<ItemsRecord> readItems(const nlohmann::json& record);

// The text forms by which those read: a 32-bit decimal integer, and "true" or "false" in any
// case.
std::optional<int> intFromText(std::string_view text);
std::optional<bool> flagFromText(std::string_view text);

}  // namespace wire
