// The cloud database component: uploads, merges, the leaderboard read and the stored name.
#include "game/online/db_manager.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/platform/storage/storage.h"
#include "engine/platform/storage/system_info.h"
#include "game/core/game_manager.h"
#include "game/core/player_data.h"
#include "game/core/save_system.h"
#include "game/online/fb_manager.h"
#include "game/online/services.h"
#include "game/online/user_data.h"
#include "game/online/user_item_data.h"
#include "game/replay/replay_folder.h"
#include "game/replay/replay_system.h"
#include "game/shop/shop_manager.h"
#include "services/auth_client.h"
#include "services/database_client.h"
#include "services/games_client.h"
#include "wire/leaderboard.h"
#include "wire/names.h"
#include "wire/replay_header.h"
#include "wire/score_board.h"

namespace game {

using nlohmann::json;

namespace {

constexpr double kSavedShownFor = 2;  // seconds of game time the indicator stays after success
constexpr double kLoadingShownFor = 2;

void indicate(const char* trigger) {
    if (GameManager* gm = GameManager::instance.get())
        if (gm->savingContainer) gm->savingContainer->setTrigger(trigger);
}

void hideBlockPanel() {
    if (GameManager* gm = GameManager::instance.get())
        if (gm->blockPanel) gm->blockPanel->setActive(false);
}

// Frees a large list on a thread of its own: freeing a million entries takes many frames.
template <class T>
void freeAway(T doomed) {
    try {
        std::thread([doomed = std::move(doomed)] {}).detach();
    } catch (const std::system_error&) {  // no thread: it is freed here
    }
}

// Local plus cloud, kept between 0 and `cap`: a count never wraps around.
int merged(int local, int cloud, int cap) {
    return int(std::clamp<long long>((long long)local + cloud, 0, cap));
}

}  // namespace

std::string currentIdToken() {
    const FBManager* fb = FBManager::instance.get();
    return fb ? fb->dbIdToken : std::string();
}

// Uploads and the leaderboard read may come an hour after the sign-in: the token is renewed
// first when it is about to expire.
void freshIdToken(eng::Engine& engine, std::function<void(bool ok)> then, bool force) {
    OnlineServices* services = OnlineServices::of(engine);
    if (!services || !services->auth) return then(true);
    services->auth->idToken(force, [then](const svc::Result<std::string>& r) {
        if (r.completed())
            if (FBManager* fb = FBManager::instance.get()) fb->dbIdToken = r.value;
        then(r.completed());
    });
}

void saveAfterAnswer() {
    if (const GameManager* gm = GameManager::instance.get())
        SaveSystem::SaveInBackground(PlayerData(*gm));
}

// What tells the two uploads apart.
struct DBManager::Upload {
    const char* node;
    bool GameManager::*gate;
    bool GameManager::*error;
    bool logs;            // "Starting" and "Finish"
    bool keepsPauseLook;  // no "exit_save" once the pause screen was shown
    bool sendsReplay;     // the game behind the record goes to be verified
    // The record made now: its user id (the path) and its JSON form.
    std::pair<std::string, std::string> (*record)(const GameManager&);
};

namespace {

const auto kScoreUpload = [](const GameManager& gm) {
    const UserData record(gm.ff_highscore);
    return std::pair{record.userID, record.toJson()};
};
const auto kItemsUpload = [](const GameManager&) {
    const UserItemData record;
    return std::pair{record.userID, record.toJson()};
};

}  // namespace

void DBManager::awake() {
    eng::claimInstance(instance, this);
}

// At start-up, so that the central state is there whichever of the two was created first.
void DBManager::start() {
    if (OnlineServices* services = OnlineServices::of(engine()); services && services->database) {
        reference = services->database;
        reference->setRoot(services->databaseRoot);
    }
    if (GameManager* gm = GameManager::instance.get()) {
        gm->postFFScoreRequest = [] {
            // Without the database there is nothing to send the new best score to.
            DBManager* db = instance.get();
            return db ? db->PostFFScoreRequest() : eng::Routine{};
        };
        gm->postItemsRequest = [] {
            DBManager* db = instance.get();
            return db ? db->PostItemsRequest() : eng::Routine{};
        };
    }
    if (const eng::Storage* storage = engine().platform().storage)
        outbox_.load(storage->dataFolder());
}

// Most frames have nothing to ask: they look no further than two clocks.
void DBManager::update() {
    const double now = engine().time().realTime();
    if (now < nextLook_ || (!tickets_.due(now) && !outbox_.due(now))) return;
    const std::string account = rankingAccount();
    if (account.empty()) {
        nextLook_ = now + kLookEvery;  // signed out or offline: the network is not asked each frame
        return;
    }
    tickets_.keep(engine(), account, now);
    outbox_.keep(engine(), account, now);
}

std::string DBManager::rankingAccount() {
    const GameManager* gm = GameManager::instance.get();
    const FBManager* fb = FBManager::instance.get();
    const OnlineServices* services = OnlineServices::of(engine());
    if (!gm || !fb || !services || !services->games || !services->games->ranksScores() ||
        !gm->allowToConnect || !gm->connected || fb->userID.empty() || !reachable())
        return {};
    return fb->userID;
}

std::optional<wire::Ticket> DBManager::takeTicket(LevelMode mode) {
    using Kind = GameTicket::Kind;
    const OnlineServices* services = OnlineServices::of(engine());
    currentGame_ = {};

    // offline there is no games service at all; a plain database server has one that ranks
    // nothing, and its leaderboard takes every score as it stands
    if (mode != LevelMode::VivureVorira ||
        (services && services->games && !services->games->ranksScores()))
        return std::nullopt;
    const std::string account = rankingAccount();
    std::optional<wire::Ticket> ticket =
        account.empty() ? std::nullopt : tickets_.take(account, engine().time().realTime());
    currentGame_.kind = ticket                    ? Kind::Ticketed
                        : account.empty()         ? Kind::KeptHere
                        : tickets_.handsOutNone() ? Kind::Untracked
                                                  : Kind::NotReady;
    if (ticket) currentGame_.ticket = ticket->ticket;
    return ticket;
}

eng::Routine DBManager::PostFFScoreRequest() {
    static const Upload score{wire::kScoresNode,
                              &GameManager::ffScoresLoaded,
                              &GameManager::errorFFPosting,
                              false,
                              false,
                              true,
                              +kScoreUpload};
    return upload(score);
}

eng::Routine DBManager::PostItemsRequest() {
    static const Upload items{wire::kItemsNode,
                              &GameManager::itemsLoaded,
                              &GameManager::errorItemPosting,
                              true,
                              true,
                              false,
                              +kItemsUpload};
    return upload(items);
}

bool DBManager::reachable() {
    const eng::SystemInfo* system = engine().platform().system;
    return system && system->reachable();
}

// The one place that says whether a record goes up. It goes only for a signed-in player with
// network features on and a network, whose cloud copy has been merged (the gate), so that a
// local value never replaces a cloud value nobody has seen. Signed in but offline, or signed
// out after an earlier sign-in on this device, the cloud copy counts as stale.
DBManager::UploadCase DBManager::uploadCase(const GameManager& gm, bool gate) {
    if (!gm.allowToConnect) return UploadCase::Nothing;
    const bool online = reachable();
    if (gm.connected && online) return gate ? UploadCase::Send : UploadCase::Nothing;
    if (gm.connected) return UploadCase::Offline;
    if (online && gm.connected1stTime) return UploadCase::SignedOut;
    return UploadCase::Nothing;
}

// A failed or impossible upload marks the cloud copy as stale; the next upload sends the
// values again. Whatever happens is saved once, off the frame thread.
eng::Routine DBManager::upload(const Upload& kind) {
    if (kind.logs) eng::Log::info("Starting");
    GameManager* gm = GameManager::instance.get();
    switch (gm ? uploadCase(*gm, gm->*kind.gate) : UploadCase::Nothing) {
        case UploadCase::Send: {
            indicate("save");
            auto tokenReady = eng::makeAsync();
            freshIdToken(engine(), [tokenReady](bool ok) { tokenReady->finish(ok); });
            co_await eng::waitAsync(tokenReady);
            auto sent = eng::makeAsync();
            gm = GameManager::instance.get();
            if (gm && FBManager::instance && reference && tokenReady->ok) {
                const auto [userID, body] = kind.record(*gm);
                reference->put(
                    {kind.node, userID}, body, currentIdToken(), kUploadTimeout,
                    [sent](const svc::Result<svc::Nothing>& r) { sent->finish(r.completed()); });
                co_await eng::waitAsync(sent);
            } else {
                sent->finish(false);
            }
            if (sent->ok && kind.sendsReplay) sendBestReplay();
            if (sent->ok) co_await eng::waitSeconds(kSavedShownFor);
            if (GameManager* state = GameManager::instance.get()) {
                if (!sent->ok)
                    indicate("error");
                else if (!(kind.keepsPauseLook && state->pauseScreenShowed))
                    indicate("exit_save");
                state->*kind.error = !sent->ok;
                saveAfterAnswer();
            }
            break;
        }
        case UploadCase::Offline:
            indicate("no_internet");
            [[fallthrough]];
        case UploadCase::SignedOut:
            gm->*kind.error = true;
            saveAfterAnswer();
            break;
        case UploadCase::Nothing:
            break;
    }
    hideBlockPanel();
    if (kind.logs) eng::Log::info("Finish");
}

void DBManager::RetriveFFScores() {
    isLoaded = false;
    freeAway(leaderboard_.restart());
    eng::Log::info("Clicked");
    freshIdToken(engine(), [self = eng::Ref<DBManager>(this)](bool) {
        if (!self) return;
        if (const OnlineServices* services = OnlineServices::of(self->engine());
            services && services->games && services->games->ranksScores())
            return self->readRanked();
        if (!self->reference) {
            eng::Log::info("Failed To Load Data");
            self->isLoaded = true;
            return;
        }
        self->reference->readScoresOnce(
            {wire::kScoresNode}, currentIdToken(),
            [self](const svc::Result<std::shared_ptr<wire::ScoreBoard>>& r) {
                if (!self || r.canceled()) return;  // a canceled read never ends the wait
                if (r.faulted()) {
                    eng::Log::info("Failed To Load Data");
                    self->isLoaded = true;
                    return;
                }
                self->sortBoard(r.value);
            });
    });
}

// What a worker made of a large board, handed to the frame thread when it is done.
struct DBManager::SortJob {
    std::optional<LeaderboardRead::Sorted> result;
    std::atomic<bool> done = false;
};

void DBManager::sortBoard(std::shared_ptr<wire::ScoreBoard> board) {
    if (board->children.size() > LeaderboardRead::kInFrameEntries) {
        auto job = std::make_shared<SortJob>();
        try {
            std::thread([job, board = std::move(board), earlier = leaderboard_.gathered(),
                         reader = UserData().userID] {
                job->result = LeaderboardRead::sorted(earlier, std::move(*board), reader);
                job->done.store(true, std::memory_order_release);
            }).detach();
            StartCoroutine(awaitSorted(std::move(job)));
            return;
        } catch (const std::system_error&) {  // no thread to be had: sorted here
        }
    }
    takeSorted(
        LeaderboardRead::sorted(leaderboard_.gathered(), std::move(*board), UserData().userID));
}

eng::Routine DBManager::awaitSorted(std::shared_ptr<SortJob> job) {
    while (!job->done.load(std::memory_order_acquire)) co_await eng::waitFrame();
    takeSorted(std::move(job->result));
}

void DBManager::takeSorted(std::optional<LeaderboardRead::Sorted> sorted) {
    if (!sorted) return;  // a child that is not a whole record: the read never ends
    LeaderboardRead::Entries before = std::exchange(sortedList_, sorted->gathered);
    freeAway(std::pair(std::move(before), leaderboard_.keep(std::move(sorted->gathered))));
    shownReader_ = std::move(sorted->reader);
    shown_ = std::move(sorted->shown);
    positions_.clear();
    isLoaded = true;
}

// Our cloud's games service answers the rows the screen shows and the reader's own rank at
// once, however many play: only those few entries come to the game.
void DBManager::readRanked() {
    OnlineServices::of(engine())->games->readRankedBoard(
        0, LeaderboardRead::kMaxRows, currentIdToken(),
        [self = eng::Ref<DBManager>(this)](const svc::Result<wire::RankedBoard>& r) {
            if (!self || r.canceled()) return;
            if (r.faulted()) {
                eng::Log::info("Failed To Load Data");
                self->isLoaded = true;
                return;
            }
            self->takeRanked(r.value);
        });
}

void DBManager::takeRanked(const wire::RankedBoard& board) {
    const std::string reader = UserData().userID;
    std::vector<PlayerScore> rows;
    std::vector<size_t> positions;
    bool ownListed = false;
    for (const wire::RankedEntry& e : board.entries) {
        const bool own = !reader.empty() && e.playerId == reader && board.me;
        ownListed = ownListed || own;
        rows.emplace_back(e.playerId, e.name, int(e.score), true);
        positions.push_back(size_t((own ? board.me->rank : e.rank) - 1));
    }
    if (board.me && !ownListed) {
        rows.emplace_back(reader, board.me->name, int(board.me->score), false);
        positions.push_back(size_t(board.me->rank - 1));
    }
    eng::Log::info("Data 1 Loaded Successfully");
    eng::Log::info(std::to_string(rows.size()));
    eng::Log::info(rows.empty() ? "No result" : "result more than one");
    for (const PlayerScore& e : rows) {
        eng::Log::info(e.playerName + ":" + std::to_string(e.score));
        eng::Log::info(e.playerName + " / " + std::to_string(e.score));
    }
    eng::Log::info("______ Scores List ______");
    shown_.resize(rows.size());
    for (size_t i = 0; i < shown_.size(); ++i) shown_[i] = i;
    shownReader_ = reader;
    freeAway(std::exchange(sortedList_,
                           std::make_shared<const std::vector<PlayerScore>>(std::move(rows))));
    positions_ = std::move(positions);
    isLoaded = true;
}

// The game behind a new best score goes to the games service, which plays it back and ranks
// the score it played; the outbox keeps it until the service has judged it. A game played
// without a ticket would only be refused (unless the service hands out none): it stays here,
// to be watched.
void DBManager::sendBestReplay() {
    OnlineServices* services = OnlineServices::of(engine());
    const replay::ReplaySystem* replays = engine().system<replay::ReplaySystem>();
    const std::string account = rankingAccount();
    if (!services || !services->games || !services->games->ranksScores() || !replays ||
        replays->folder().empty() || account.empty())
        return;
    // a few kilobytes, written moments ago at the game's end
    std::ifstream in(replay::bestReplayPath(replays->folder(), LevelMode::VivureVorira),
                     std::ios::binary);
    std::string bytes{std::istreambuf_iterator<char>(in), {}};
    std::string error;
    const std::optional<wire::replay::Header> header = wire::replay::readHeader(bytes, error);
    if (!header) return eng::Log::warning("no replay of the best game to send: " + error);
    std::string ticket = header->start.ticket;
    if (ticket.empty() && tickets_.handsOutNone())  // known by its bytes, sent once
        ticket = "untracked-" + std::to_string(wire::replay::checksum(bytes));
    if (ticket.empty())
        return eng::Log::info("the best game was played without a ticket: it is not sent");
    outbox_.submit(std::move(bytes), account, ticket, header->outcome.score);
}

void DBManager::showLoadingOverlay() const {
    if (const GameManager* gm = GameManager::instance.get(); gm && gm->loadingPanel)
        gm->loadingPanel->setTrigger(gm->language == kArabic ? "ar_appear" : "en_appear");
}

eng::Routine DBManager::CheckFFData() {
    showLoadingOverlay();
    const UserData me;
    if (reference)
        reference->readScoresOnce(
            {wire::kScoresNode}, currentIdToken(),
            [userID = me.userID](const svc::Result<std::shared_ptr<wire::ScoreBoard>>& r) {
                if (r.faulted()) eng::Log::info("Failed To Load Data");
                if (!r.completed()) return;
                eng::Log::info("Data 1 Loaded Successfully");
                eng::Log::info(std::to_string(r.value->children.size()));
                GameManager* gm = GameManager::instance.get();
                if (gm && mergeBestScore(*r.value, userID)) {
                    gm->ffScoresLoaded = true;
                    saveAfterAnswer();
                }
            });
    co_await eng::waitFrame();
}

// The higher of the local and the cloud best score wins.
bool DBManager::mergeBestScore(const wire::ScoreBoard& node, const std::string& userID) {
    if (!node.node) return false;
    GameManager* gm = GameManager::instance.get();
    for (const wire::ScoreFields& child : node.children) {
        if (!child.userID()) return false;
        if (*child.userID() != userID) continue;
        if (!child.highscore()) return false;
        if (gm->ff_highscore < *child.highscore()) gm->ff_highscore = *child.highscore();
    }
    return true;
}

// Only the player's own inventory is read: nobody else's is any business of this device.
eng::Routine DBManager::CheckItems() {
    showLoadingOverlay();
    const UserItemData me;
    if (reference)
        reference->readOnce({wire::kItemsNode, me.userID}, currentIdToken(),
                            [userID = me.userID](const svc::Result<json>& r) {
                                GameManager* gm = GameManager::instance.get();
                                if (r.completed() && gm && mergeItems(r.value, userID)) {
                                    gm->itemsLoaded = true;
                                    saveAfterAnswer();
                                }
                                // whatever came of the read, an open shop shows the counts as they
                                // are now
                                if (ShopManager* shop = ShopManager::instance.get())
                                    shop->UpdateStock();
                            });
    co_await eng::waitFrame();
}

// The cloud counts are added to the local ones once per account and device; the shop's caps
// hold (one Doredero fruit at most), and coins saturate instead of overflowing. A record that
// does not read merges nothing, so no count is added twice on a later try.
bool DBManager::mergeItems(const json& record, const std::string& userID) {
    GameManager* gm = GameManager::instance.get();
    if (record.is_null()) return true;
    const auto id = wire::textField(record, wire::field::kUserId);
    if (!id) return false;
    if (*id == userID) {
        const std::optional<wire::ItemsRecord> cloud = wire::readItems(record);
        if (!cloud) return false;
        gm->rewardedCoins = merged(gm->rewardedCoins, cloud->coins, INT_MAX);
        gm->yumblerFruits = merged(gm->yumblerFruits, cloud->yumblerFruits, kMaxYumblerFruits);
        gm->cruncherFruits = merged(gm->cruncherFruits, cloud->cruncherFruits, kMaxCruncherFruits);
        gm->itemAmulet = merged(gm->itemAmulet, cloud->luckyAmulets, kMaxLuckyAmulets);
        gm->connected1stTime = true;
    }
    return true;
}

eng::Routine DBManager::LoadingData() {
    if (GameManager* gm = GameManager::instance.get(); gm && !gm->itemsLoaded)
        co_await CheckItems();
    if (GameManager* gm = GameManager::instance.get(); gm && !gm->ffScoresLoaded)
        co_await CheckFFData();
    co_await eng::waitSeconds(kLoadingShownFor);
    if (GameManager* gm = GameManager::instance.get(); gm && gm->loadingPanel)
        gm->loadingPanel->setTrigger("disappear");
}

void DBManager::ChangeFFUsername(const std::string& userId, const std::string& username) {
    if (!reference) return;
    reference->setValue({wire::kScoresNode, userId, wire::field::kUsername},
                        wire::storedName(username), currentIdToken(),
                        [](const svc::Result<svc::Nothing>&) {});
}

}  // namespace game
