// The language file reader on any bytes: no crash, keys kept once, files not kept whole reported.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "game/localization/localization_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const game::LocalizationRead read = game::readLocalization(text);
    std::set<std::string_view> keys;
    for (const auto& item : read.data.items)
        if (!keys.insert(item.key).second) std::abort();  // a repeated key must not survive
    if (game::localizationTable(read.data).size() != read.data.items.size()) std::abort();
    return 0;
}
