// The line that tells the player what became of a score on the leaderboard.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace eng {
class GameObject;
}

namespace game {

class ScoreOutbox;

// Shows one note at a time on the game-over panel, each a child of `notes` named after it, in
// the current language: what becomes of the game just lost (its new best is being checked, is
// waiting to be sent again, is on the board or was refused and why; a game played offline or
// signed out is kept here and never sent, said once a run; a game that began before its ticket
// came is not ranked), or else the verdict on an earlier best that no panel has shown yet.
class ScoreStatus : public eng::Component {
  public:
    eng::Ref<eng::GameObject> notes;

    void update() override;

    // The note for the outbox's game (only when it is `ticket`'s, unless that is empty).
    static std::string outboxNote(const ScoreOutbox& outbox, const std::string& ticket);
    // The few notes a parent understands, for the reasons the games service gives.
    static std::string refusalNote(std::string_view reason);

  private:
    std::string noteNow();
    void show(const std::string& note);

    bool ended_ = false;
    std::optional<std::string> endNote_;  // decided as the game ended; none: the outbox's word
    std::string shown_ = "?";
};

}  // namespace game
