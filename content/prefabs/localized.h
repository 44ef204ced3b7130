// Makes a fixed label or a button's caption take its text from the string tables.
#pragma once

#include <string>

namespace eng {
class Button;
class TextLabel;
}  // namespace eng

namespace content {

// Makes a fixed label take its text from the string table: `key` names it in en.json and
// ar.json, and the text it was built with stays as the fallback. The label is refreshed when
// the language changes (registered with its screen's level controller, or with the string
// tables for the managers' own labels) and, unless its layout is set by code
// (`followLanguage` false), follows the language's alignment: a centred label stays centred,
// a left-aligned one turns right-aligned in Arabic.
eng::TextLabel* localized(eng::TextLabel* label, const std::string& key,
                          bool followLanguage = true);
// The same for a button's caption.
eng::TextLabel* localized(eng::Button* button, const std::string& key);

}  // namespace content
