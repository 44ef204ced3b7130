// Named axes and their bindings to keys, controller buttons and sticks.
#pragma once

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/controller.h"
#include "engine/input/key.h"

namespace eng {

// One way of driving a named axis: keys, controller buttons and a stick axis. Each pair of
// keys or buttons gives -1, 0 or 1; the stick gives its value past the dead zone, rescaled so
// that it still reaches 1. The binding reads the largest magnitude of its sources.
struct AxisBinding {
    // Every field has an initializer so that content can name only the ones it uses.
    std::string name{};
    std::vector<Key> negativeKeys{}, positiveKeys{};
    std::vector<PadButton> negativeButtons{}, positiveButtons{};
    std::optional<PadAxis> stick{};
    float deadZone = 0.19f;
    bool invert = false;  // flips the whole binding, e.g. a stick's y for "up is positive"
};

// The axes content authors. Several bindings may share a name (keys in one, a stick in
// another); the axis reads the one with the largest magnitude.
class AxisTable {
  public:
    AxisTable() = default;
    AxisTable(std::initializer_list<AxisBinding> bindings);

    void add(AxisBinding binding);
    // Every binding of the name; null for a name the table does not know.
    const std::vector<AxisBinding>* find(std::string_view name) const;
    const std::map<std::string, std::vector<AxisBinding>, std::less<>>& all() const {
        return axes_;
    }

  private:
    std::map<std::string, std::vector<AxisBinding>, std::less<>> axes_;
};

}  // namespace eng
