// How the driver describes an image.
#include "engine/ui/image.h"

#include <nlohmann/json.hpp>

namespace eng {

void Image::describe(nlohmann::json& out) const {
    out["sprite"] = sprite;
    out["colour"] = {color_.r, color_.g, color_.b, color_.a};
}

}  // namespace eng
