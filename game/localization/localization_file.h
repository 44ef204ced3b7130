// A language file as read: its key and value pairs, and what was wrong with it.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// One text of a language file.
struct LocalizationItem {
    std::string key;
    std::string value;
};

// A language file as read: a JSON object whose `items` are key/value pairs of strings.
struct LocalizationData {
    std::vector<LocalizationItem> items;
};

// What reading a language file gave: the pairs worth keeping, in file order, and, when the
// file was not clean, one line that says why (empty when all was well).
struct LocalizationRead {
    LocalizationData data;
    std::string problem;
};

// Files larger than this are not language files (ours are a few kilobytes).
inline constexpr size_t kMaxLocalizationFileBytes = 1 << 20;

// Reads the text of a language file. Text that is not a language file (not JSON, not an
// object, no `items` array, too large or nested too deep) gives no pairs; an entry that is not
// a pair of strings is skipped and a repeated key keeps its first value, the rest is kept.
LocalizationRead readLocalization(std::string_view text);

// The pairs as a table: the first value of each key.
std::map<std::string, std::string> localizationTable(const LocalizationData& data);

}  // namespace game
