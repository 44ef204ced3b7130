#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace game {

// The cloud database: the uploads of the best Zureza Zozezi score and of the inventory. It
// lives under the managers' root for the whole run; everyone reaches it through `instance`.
class DBManager : public eng::Component {
  public:
    static inline eng::Ref<DBManager> instance;

    void awake() override;
    // Lends the central state its best-score upload.
    void start() override;

    // Each upload ends whether or not it worked and hides the input blocker its caller showed.
    // The caller runs it on a component of its own and may wait for its end.
    eng::Routine PostFFScoreRequest();
    eng::Routine PostItemsRequest();

  private:
    static void hideBlockPanel();
};

}  // namespace game
