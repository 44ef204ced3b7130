// Game-controller buttons and axes looked up by SDL's names.
#include "engine/input/controller.h"

#include <array>

namespace eng {

namespace {

// clang-format off
constexpr std::array<std::string_view, kPadButtonCount> kButtons = {
    "a", "b", "x", "y", "back", "guide", "start", "leftstick", "rightstick", "leftshoulder",
    "rightshoulder", "dpup", "dpdown", "dpleft", "dpright"};
// clang-format on
constexpr std::array<std::string_view, kPadAxisCount> kAxes = {
    "leftx", "lefty", "rightx", "righty", "lefttrigger", "righttrigger"};

// A match's position in the table becomes the enum value, so each table must list its names in the
// enum's order: "back" sits at index 4 and gives PadButton::Back. The comparison is exact, case
// included, and a name that is not in the table gives nullopt.
template <class E, size_t N>
std::optional<E> lookup(const std::array<std::string_view, N>& names, std::string_view name) {
    for (size_t i = 0; i < N; ++i)
        if (names[i] == name) return E(i);
    return std::nullopt;
}

}  // namespace

std::optional<PadButton> padButtonFromName(std::string_view name) {
    return lookup<PadButton>(kButtons, name);
}

std::optional<PadAxis> padAxisFromName(std::string_view name) {
    return lookup<PadAxis>(kAxes, name);
}

}  // namespace eng
