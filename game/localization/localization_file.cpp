// The language file reader: the pairs worth keeping and what was wrong.
#include "game/localization/localization_file.h"

#include <nlohmann/json.hpp>
#include <set>

namespace game {

namespace {

constexpr int kMaxDepth = 8;  // a language file is three levels deep

using nlohmann::json;

// Entries that are skipped are counted; the first reason is the one reported.
struct Problems {
    std::string first;
    int skipped = 0;
    // Only the first reason is kept, but every call raises the count that line() reports.
    void add(std::string why) {
        if (first.empty()) first = std::move(why);
        ++skipped;
    }
    // Three skipped entries give the first reason followed by "(and 2 more)"; one gives the reason
    // alone, and none gives an empty string.
    std::string line() const {
        if (skipped == 0) return {};
        return first + (skipped > 1 ? " (and " + std::to_string(skipped - 1) + " more)" : "");
    }
};

}  // namespace

// A fault in the file as a whole returns early with no items. Faulty entries are skipped while the
// good ones are kept, so a filled `problem` does not by itself mean that nothing was read.
LocalizationRead readLocalization(std::string_view text) {
    LocalizationRead read;
    // The size is checked before parsing, so an oversized text costs no parse; a text of exactly
    // the limit is accepted.
    if (text.size() > kMaxLocalizationFileBytes) {
        read.problem = "larger than " + std::to_string(kMaxLocalizationFileBytes) + " bytes";
        return read;
    }
    json doc;
    try {
        // deep nesting is refused while parsing, before it costs anything
        doc = json::parse(text, [](int depth, json::parse_event_t, json&) {
            // The exception leaves the parser and is caught below, so the file is reported as "not
            // JSON: nested too deep".
            if (depth > kMaxDepth) throw std::runtime_error("nested too deep");
            return true;
        });
    } catch (const std::exception& e) {
        read.problem = std::string("not JSON: ") + e.what();
        return read;
    }
    if (!doc.is_object()) {
        read.problem = "not a JSON object";
        return read;
    }
    const auto items = doc.find("items");
    if (items == doc.end() || !items->is_array()) {
        read.problem = "no \"items\" array";
        return read;
    }
    Problems problems;
    std::set<std::string> seen;
    read.data.items.reserve(items->size());
    for (size_t i = 0; i < items->size(); ++i) {
        const json& entry = (*items)[i];
        const auto key = entry.is_object() ? entry.find("key") : entry.end();
        const auto value = entry.is_object() ? entry.find("value") : entry.end();
        // The order of these tests matters: the iterators are compared with the end before they
        // are dereferenced for their type.
        if (!entry.is_object() || key == entry.end() || value == entry.end() || !key->is_string() ||
            !value->is_string()) {
            problems.add("entry " + std::to_string(i) +
                         " is not a pair of a string key and a string value");
            continue;
        }
        const std::string& k = key->get_ref<const std::string&>();
        if (seen.contains(k)) {
            // A key longer than 40 bytes is not quoted; the entry's position stands in for it,
            // which keeps the message short.
            problems.add(k.size() <= 40 ? "key \"" + k + "\" is repeated; its first value is kept"
                                        : "entry " + std::to_string(i) +
                                              " repeats a key; its first value is kept");
            continue;
        }
        read.data.items.push_back({k, value->get<std::string>()});
        // Only accepted entries are remembered, so a key whose first entry had a non-string value
        // can still be taken from a later, valid one.
        seen.insert(k);
    }
    read.problem = problems.line();
    return read;
}

std::map<std::string, std::string> localizationTable(const LocalizationData& data) {
    std::map<std::string, std::string> table;
    // try_emplace leaves an existing key untouched, so the first value wins here too, even for
    // data that was not built by readLocalization().
    for (const LocalizationItem& item : data.items) table.try_emplace(item.key, item.value);
    return table;
}

}  // namespace game
