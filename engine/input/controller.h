// Game-controller buttons and axes under SDL's names.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace eng {

// Game-controller buttons and axes under SDL's game-controller names ("a", "back", "start",
// "leftshoulder", "dpup", ...; "leftx", "lefty", ...), so the window can pass SDL's strings on.
// clang-format off
enum class PadButton {
    A, B, X, Y, Back, Guide, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight,
    Count
};
// clang-format on

// Stick axes run -1..1 with y positive downwards, as SDL reports them; triggers run 0..1.
enum class PadAxis { LeftX, LeftY, RightX, RightY, LeftTrigger, RightTrigger, Count };

inline constexpr size_t kPadButtonCount = size_t(PadButton::Count);
inline constexpr size_t kPadAxisCount = size_t(PadAxis::Count);

std::optional<PadButton> padButtonFromName(std::string_view name);
std::optional<PadAxis> padAxisFromName(std::string_view name);

}  // namespace eng
