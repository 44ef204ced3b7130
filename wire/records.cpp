// The two cloud records: their JSON form, their shape, and reading them back.
#include "wire/records.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "wire/names.h"

namespace wire {

using nlohmann::json;

namespace {

// Without the replace handler, dump would throw on a string that is not UTF-8. The ordered type
// keeps the fields in the order they were set.
std::string compact(const nlohmann::ordered_json& record) {
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The unsigned case comes first and is compared as unsigned, so a number too large for int64
// cannot wrap into the allowed range. 2147483647 passes, 2147483648 does not.
bool isCount(const json& v) {
    if (v.is_number_unsigned()) return v.get<std::uint64_t>() <= std::uint64_t(kMaxCount);
    return v.is_number_integer() && v.get<std::int64_t>() >= 0 &&
           v.get<std::int64_t>() <= kMaxCount;
}

bool fits(const json& v, Kind kind, const std::string& uid) {
    switch (kind) {
        case Kind::Id:
            return v.is_string() && v.get_ref<const std::string&>() == uid;
        case Kind::Name: {
            if (!v.is_string()) return false;
            const std::optional<size_t> length = utf8Length(v.get_ref<const std::string&>());
            // A name that is not well-formed UTF-8 has no length and fails too.
            return length && *length <= kNameCharacters;
        }
        case Kind::Count:
            return isCount(v);
        case Kind::Flag:
            return v.is_boolean();
    }
    return false;
}

// The pointer leads into `record` and is good only while that lives unchanged; null means no such
// member, or no object at all.
const json* member(const json& record, const char* name) {
    if (!record.is_object()) return nullptr;
    const auto it = record.find(name);
    return it == record.end() ? nullptr : &*it;
}

}  // namespace

std::string toJson(const ScoreRecord& record) {
    nlohmann::ordered_json out;
    out[field::kUserId] = record.userID;
    out[field::kUsername] = storedName(record.username);
    out[field::kHighscore] = record.highscore;
    out[field::kPostData] = record.postData;
    return compact(out);
}

std::string toJson(const ItemsRecord& record) {
    nlohmann::ordered_json out;
    out[field::kUserId] = record.userID;
    out[field::kCoins] = record.coins;
    out[field::kYumblerFruits] = record.yumblerFruits;
    out[field::kCruncherFruits] = record.cruncherFruits;
    out[field::kLuckyAmulets] = record.luckyAmulets;
    return compact(out);
}

bool hasShape(const json& record, std::span<const Field> fields, const std::string& uid) {
    // With equal sizes, finding each listed name also proves that there is no extra member, as
    // long as the names in `fields` differ.
    if (!record.is_object() || record.size() != fields.size()) return false;
    return std::all_of(fields.begin(), fields.end(), [&](const Field& f) {
        const json* value = member(record, f.name);
        return value && fits(*value, f.kind, uid);
    });
}

std::optional<int> intFromText(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    // The whole text must be used up: "12" and "-5" read, while "12a", " 12", "+12", an empty text
    // and 2147483648 do not.
    if (ec != std::errc() || p != end) return std::nullopt;
    return value;
}

std::optional<bool> flagFromText(std::string_view text) {
    auto is = [&](std::string_view word) {
        // Comparing both ranges to their ends makes a different length fail. Only the text is
        // lowered, so `word` must be given in lower case, and the cast is needed because tolower
        // is undefined for negative char values.
        return std::equal(text.begin(), text.end(), word.begin(), word.end(),
                          [](char a, char b) { return std::tolower((unsigned char)a) == b; });
    };
    if (is("true")) return true;
    if (is("false")) return false;
    return std::nullopt;
}

std::optional<std::string> textField(const json& record, const char* name) {
    const json* v = member(record, name);
    if (!v) return std::nullopt;
    if (v->is_string()) return v->get<std::string>();
    // Capitalised, unlike JSON's own spelling; flagFromText accepts either.
    if (v->is_boolean()) return v->get<bool>() ? "True" : "False";
    // is_number_integer is true for unsigned numbers as well, so those are excluded here and take
    // the dump below along with fractions: 7 gives "7" and 1.5 gives "1.5".
    if (v->is_number_integer() && !v->is_number_unsigned())
        return std::to_string(v->get<long long>());
    if (v->is_number()) return v->dump();
    return std::nullopt;
}

std::optional<int> countField(const json& record, const char* name) {
    const json* v = member(record, name);
    if (!v) return std::nullopt;
    if (v->is_string()) return intFromText(v->get_ref<const std::string&>());
    // This must come before the signed case: read as int64, 18446744073709551615 would become -1
    // and pass the range test there.
    if (v->is_number_unsigned()) {
        const auto n = v->get<std::uint64_t>();
        return n <= std::uint64_t(kMaxCount) ? std::optional<int>(int(n)) : std::nullopt;
    }
    if (v->is_number_integer()) {
        const auto n = v->get<std::int64_t>();
        // Negative numbers down to the smallest int read here, as they do from a string, although
        // isCount refuses them.
        return n >= std::numeric_limits<int>::min() && n <= kMaxCount ? std::optional<int>(int(n))
                                                                      : std::nullopt;
    }
    return std::nullopt;  // a fraction, a boolean, null, a list or an object
}

std::optional<bool> flagField(const json& record, const char* name) {
    const json* v = member(record, name);
    if (!v) return std::nullopt;
    // Numbers are no flags: 1 and 0 read as nothing, not as true and false.
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_string()) return flagFromText(v->get_ref<const std::string&>());
    return std::nullopt;
}

// A missing or unreadable flag counts as not listed, so a player is shown only on a clear true.
Listing listingOf(const json& record) {
    return {textField(record, field::kUsername),
            flagField(record, field::kPostData).value_or(false)};
}

std::optional<ItemsRecord> readItems(const json& record) {
    const auto id = textField(record, field::kUserId);
    const auto coins = countField(record, field::kCoins);
    const auto yumbler = countField(record, field::kYumblerFruits);
    const auto cruncher = countField(record, field::kCruncherFruits);
    const auto amulets = countField(record, field::kLuckyAmulets);
    // A missing count is not taken as 0: one unreadable field refuses the whole record. An id
    // given as a number still reads, through its text form.
    if (!id || !coins || !yumbler || !cruncher || !amulets) return std::nullopt;
    return ItemsRecord{*id, *coins, *yumbler, *cruncher, *amulets};
}

}  // namespace wire
