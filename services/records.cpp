/*
 * Reduces a JSON node to its children's keys and the text of the few fields a caller names. One
 * path walks a tree of nlohmann's that is already built, the other parses raw text with simdjson,
 * and both fill the same Records. Each path has its own scalar converter; the two must agree, or a
 * value would read differently depending on where it came from.
 */
#include "services/records.h"

#include <simdjson.h>

#include <charconv>
#include <cstdint>

namespace svc {

namespace {

using nlohmann::json;

std::optional<std::string> integerText(long long value) {
    // The lowest long long takes 20 characters with its sign, so 24 are enough. to_chars writes no
    // terminating zero, hence the end pointer.
    char digits[24];
    return std::string(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
}

// A value of simdjson's tree as text, by the same rules as valueText.
std::optional<std::string> elementText(simdjson::dom::element value) {
    switch (value.type()) {
        case simdjson::dom::element_type::STRING:
            return std::string(std::string_view(value));
        case simdjson::dom::element_type::INT64:
            return integerText(int64_t(value));
        case simdjson::dom::element_type::UINT64:
            return std::to_string(uint64_t(value));
        case simdjson::dom::element_type::DOUBLE:
            // Goes through nlohmann's writer so that both paths spell a double alike: 2.0 gives
            // "2.0", not the "2.000000" of std::to_string.
            return json(double(value)).dump();
        case simdjson::dom::element_type::BOOL:
            return bool(value) ? "True" : "False";
        default:
            return std::nullopt;
    }
}

}  // namespace

std::optional<std::string> valueText(const json& value) {
    if (value.is_string()) return value.get<std::string>();
    if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
    if (value.is_number_integer() && !value.is_number_unsigned())
        return integerText(value.get<long long>());
    if (value.is_number()) return value.dump();
    return std::nullopt;
}

Records recordsOf(const json& node, const std::vector<std::string>& fields) {
    Records out;
    out.node = node.is_object() || node.is_null();
    if (!node.is_object()) return out;
    for (const auto& [key, child] : node.items()) {
        // The slots start empty and match `fields` by index, so a child that is no object still
        // gives a record, with its key and no texts.
        RecordTexts record{key, std::vector<std::optional<std::string>>(fields.size())};
        if (child.is_object())
            for (size_t i = 0; i < fields.size(); ++i)
                if (const auto it = child.find(fields[i]); it != child.end())
                    record.fields[i] = valueText(*it);
        out.children.push_back(std::move(record));
    }
    return out;
}

// simdjson reads the text several times faster than a tree of nlohmann's is built, and the
// records take only the fields asked for.
std::optional<Records> parseRecords(std::string_view text, const std::vector<std::string>& fields) {
    simdjson::dom::parser parser;
    simdjson::dom::element root;
    // padded_string adds the spare bytes simdjson may read past the end. The tree lives in
    // `parser`, which must outlast `root`.
    if (parser.parse(simdjson::padded_string(text)).get(root) != simdjson::SUCCESS)
        return std::nullopt;
    Records out;
    out.node = root.is_object() || root.is_null();
    if (!root.is_object()) return out;
    const simdjson::dom::object node(root);
    out.children.reserve(node.size());
    for (const auto [key, child] : node) {
        RecordTexts record{std::string(key),
                           std::vector<std::optional<std::string>>(fields.size())};
        if (child.is_object())
            for (size_t i = 0; i < fields.size(); ++i) {
                simdjson::dom::element value;
                if (child.get_object().at_key(fields[i]).get(value) == simdjson::SUCCESS)
                    record.fields[i] = elementText(value);
            }
        out.children.push_back(std::move(record));
    }
    return out;
}

}  // namespace svc
