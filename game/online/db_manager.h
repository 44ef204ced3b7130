// The cloud database component: the uploads and merges of the player's two records, and the
// leaderboard read.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "game/core/types.h"
#include "game/online/leaderboard_read.h"
#include "game/online/player_score.h"
#include "game/online/score_outbox.h"
#include "game/online/ticket_desk.h"

namespace svc {
class DatabaseClient;
}  // namespace svc
namespace wire {
struct ScoreBoard;
struct RankedBoard;
}  // namespace wire

namespace game {

class GameManager;

// Saves the central state on the save writer's thread: what follows a network answer never
// makes a frame wait for the disk.
void saveAfterAnswer();

// Runs `then` once a current ID token is held (renewed when about to expire, or when `force`),
// with whether one is; every request that carries the token then reads `currentIdToken`.
void freshIdToken(eng::Engine& engine, std::function<void(bool ok)> then, bool force = false);
std::string currentIdToken();

// What became of the ticket as a game screen of the ranked mode opened.
struct GameTicket {
    enum class Kind {
        Unranked,   // another mode, or a service that ranks no scores
        Ticketed,   // played on `ticket`
        KeptHere,   // played offline or signed out: kept and watched, never sent
        NotReady,   // signed in, but no ticket had come: played on the game's own seed
        Untracked,  // a service that hands out no tickets: sent without one, as it ranks them
    };
    Kind kind = Kind::Unranked;
    std::string ticket;
};

// The cloud database: the uploads of the best Zureza Zozezi score and of the inventory, the
// merges of the cloud copies into the local state once per account and device, the
// leaderboard read (LeaderboardRead), and the stored name. It lives under the managers' root
// for the whole run; everyone reaches it through `instance`. Every answer is handled in its
// callback, on the main thread; no frame waits for the network, and the saves that follow an
// answer go to the save writer's thread.
class DBManager : public eng::Component {
  public:
    static constexpr double kUploadTimeout = 6;  // seconds

    // The database client, pointed at the root when the component starts.
    svc::DatabaseClient* reference = nullptr;
    // The last leaderboard read, highest score first (equal scores in the order read). A read
    // of the games service's ranked board holds only the rows the screen shows: the first
    // listed entries, then the reader's own entry when it is not among them.
    const std::vector<PlayerScore>& sortedList() const { return *sortedList_; }
    // False while a leaderboard read is under way.
    bool isLoaded = false;
    // The places in `sortedList` that the leaderboard screen of `reader` shows (the reader's
    // own entries, the first listed ones); null for another reader, who walks the whole list.
    const std::vector<size_t>* shownFor(const std::string& reader) const {
        return reader == shownReader_ ? &shown_ : nullptr;
    }

    // The place of `sortedList[i]` in the whole board, every entry counted, listed or not.
    size_t positionOf(size_t i) const { return positions_.empty() ? i : positions_[i]; }

    static inline eng::Ref<DBManager> instance;

    void awake() override;
    // Points the client at the database root and lends the central state its best-score upload;
    // takes up a best game an earlier run had yet to see ranked.
    void start() override;
    // Keeps a game ticket in hand and moves the best game's upload along.
    void update() override;

    // As a game screen of `mode` opens: the ticket its game is to be played on, when one is in
    // hand for the player signed in. What became of it is `currentGame`.
    std::optional<wire::Ticket> takeTicket(LevelMode mode);
    const GameTicket& currentGame() const { return currentGame_; }
    // As a game screen opens on a ticket the script driver was handed.
    void playOn(std::string ticket) {
        currentGame_ = {GameTicket::Kind::Ticketed, std::move(ticket)};
    }
    // Whether a game kept here, never sent, is still to be told of: true once a run.
    bool tellKeptHere() { return !std::exchange(keptHereTold_, true); }
    const ScoreOutbox& outbox() const { return outbox_; }
    // Whether the verdict on the game of `ticket` is still to be shown: true once.
    bool tellVerdict(const std::string& ticket) {
        return std::exchange(verdictTold_, ticket) != ticket;
    }

    // Each upload ends whether or not it worked and hides the input blocker its caller showed.
    // The caller runs it on a component of its own and may wait for its end. Whether it sends
    // anything is decided in one place (uploadCase).
    eng::Routine PostFFScoreRequest();
    eng::Routine PostItemsRequest();

    void RetriveFFScores();
    eng::Routine CheckFFData();
    eng::Routine CheckItems();
    eng::Routine LoadingData();
    // Not waited for; its answer is ignored.
    void ChangeFFUsername(const std::string& userId, const std::string& username);

  private:
    struct Upload;
    enum class UploadCase { Send, Offline, SignedOut, Nothing };
    UploadCase uploadCase(const GameManager& gm, bool gate);
    eng::Routine upload(const Upload& kind);
    void showLoadingOverlay() const;
    void sendBestReplay();
    bool reachable();
    // The player who may send and ask now (signed in to a service that ranks scores, online
    // features on, a network), or empty.
    std::string rankingAccount();
    static bool mergeBestScore(const wire::ScoreBoard& node, const std::string& userID);
    static bool mergeItems(const nlohmann::json& record, const std::string& userID);

    // A large board is logged, built and sorted on a worker; the frame takes the result.
    struct SortJob;
    void sortBoard(std::shared_ptr<wire::ScoreBoard> board);
    eng::Routine awaitSorted(std::shared_ptr<SortJob> job);
    void takeSorted(std::optional<LeaderboardRead::Sorted> sorted);
    void readRanked();
    void takeRanked(const wire::RankedBoard& board);

    LeaderboardRead leaderboard_;
    // shared with the entries gathered: a board of millions is held once
    LeaderboardRead::Entries sortedList_ = LeaderboardRead::empty();
    std::string shownReader_;
    std::vector<size_t> shown_;
    std::vector<size_t> positions_;  // after a ranked read, each row's place in the whole board
    TicketDesk tickets_;
    ScoreOutbox outbox_;
    GameTicket currentGame_;
    bool keptHereTold_ = false;
    std::string verdictTold_;
    static constexpr double kLookEvery = 1;  // seconds between looks while nobody can send
    double nextLook_ = 0;
};

}  // namespace game
