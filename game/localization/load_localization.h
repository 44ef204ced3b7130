// Loads the string table of the saved language when it starts.
#pragma once

#include "engine/core/component.h"

namespace game {

// Loads the string table of the saved language when it starts. Every screen that replaces the
// others holds one, after the managers, so the table follows the central state's `language`.
class LoadLocalization : public eng::Component {
  public:
    void start() override;
};

}  // namespace game
