#include "cloud/rules.h"

#include <cstdint>
#include <limits>

#include "cloud/failure.h"
#include "cloud/text.h"

namespace cloud {
namespace {

constexpr const char* kScores = "ff_highscore";
constexpr const char* kItems = "items";

[[noreturn]] void deny() {
    throw Failure(403, "permission denied");
}

bool ownRecord(KeySpan path, const std::string& uid) {
    return path.size() >= 2 && path[1] == uid;
}

// 0 to 2^31 - 1: a count the game keeps in a 32-bit signed integer.
bool isCount(const json& v) {
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(kMax);
    return v.is_number_integer() && v.get<std::int64_t>() >= 0 && v.get<std::int64_t>() <= kMax;
}

enum class Field { Id, Name, Count, Flag };

struct FieldRule {
    const char* name;
    Field kind;
};

constexpr FieldRule kScoreRecord[] = {
    {"highscore", Field::Count},
    {"postData", Field::Flag},
    {"userID", Field::Id},
    {"username", Field::Name},
};
constexpr FieldRule kItemRecord[] = {
    {"coins", Field::Count}, {"cruncherFruits", Field::Count}, {"luckyAmulets", Field::Count},
    {"userID", Field::Id},   {"yumblerFruits", Field::Count},
};

bool fits(const json& v, Field kind, const std::string& uid) {
    switch (kind) {
        case Field::Id:
            return v.is_string() && v.get_ref<const std::string&>() == uid;
        case Field::Name:
            return v.is_string() && validName(v.get_ref<const std::string&>());
        case Field::Count:
            return isCount(v);
        case Field::Flag:
            return v.is_boolean();
    }
    return false;
}

template <size_t N>
bool hasShape(const json& record, const FieldRule (&rules)[N], const std::string& uid) {
    if (!record.is_object() || record.size() != N) return false;
    for (const FieldRule& rule : rules) {
        const auto it = record.find(rule.name);
        if (it == record.end() || !fits(*it, rule.kind, uid)) return false;
    }
    return true;
}

}  // namespace

bool validName(const std::string& name) {
    const std::optional<size_t> length = utf8Length(name);
    return length && *length <= kMaxNameLength;
}

void checkAccess(Method method, KeySpan path, const std::string& uid) {
    if (path.empty()) deny();
    if (path[0] == kScores) {
        if (method == Method::Get) return;
        if (!ownRecord(path, uid)) deny();
        if (path.size() == 2) return;
        if (path.size() == 3 && path[2] == "username" && method == Method::Put) return;
        deny();
    }
    if (path[0] == kItems && ownRecord(path, uid)) return;
    deny();
}

void checkRecord(const std::string& top, const std::string& uid, const json& record) {
    if (record.is_null()) return;
    if (top == kScores && !hasShape(record, kScoreRecord, uid)) {
        throw Failure(400,
                      "not a score record: userID (this user's id), username (at most 64 "
                      "characters), highscore (0 to 2147483647), postData (boolean)");
    }
    if (top == kItems && !hasShape(record, kItemRecord, uid)) {
        throw Failure(400,
                      "not an inventory record: userID (this user's id), coins, "
                      "yumblerFruits, cruncherFruits, luckyAmulets (0 to 2147483647)");
    }
}

}  // namespace cloud
