// The axis table: bindings added and found by name.
#include "engine/input/axis_table.h"

namespace eng {

AxisTable::AxisTable(std::initializer_list<AxisBinding> bindings) {
    for (const AxisBinding& b : bindings) add(b);
}

void AxisTable::add(AxisBinding binding) {
    std::string name = binding.name;
    axes_[std::move(name)].push_back(std::move(binding));
}

const std::vector<AxisBinding>* AxisTable::find(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? nullptr : &it->second;
}

}  // namespace eng
