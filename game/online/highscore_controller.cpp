// The leaderboard screen: the read, the rows, the own row and the panels.
#include "game/online/highscore_controller.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/show.h"
#include "engine/platform/storage/file_io.h"
#include "engine/platform/storage/system_info.h"
#include "engine/ui/button.h"
#include "engine/ui/image.h"
#include "engine/ui/text_label.h"
#include "game/core/game_manager.h"
#include "game/online/db_manager.h"
#include "game/online/fb_manager.h"
#include "game/online/name_cut.h"
#include "game/online/player_score.h"
#include "game/online/score_unit.h"
#include "game/online/services.h"
#include "game/online/user_data.h"
#include "game/replay/replay_system.h"
#include "services/games_client.h"
#include "services/rest.h"

namespace game {

using eng::show;

namespace {

// One fixed name serves every watched entry, so a newly fetched game takes the place of the one
// before instead of adding a file to the folder.
constexpr const char* kWatchedEntryFile = "leaderboard-entry.yrp";

// Our cloud's games service ranks verified scores, by period, and the board read is its.
bool cloudRanks(eng::Engine& engine) {
    const OnlineServices* services = OnlineServices::of(engine);
    return services && services->games && services->games->ranksScores();
}

// It also keeps the game behind each score, which a tap on a row plays.
bool ranksScores(eng::Engine& engine) {
    return cloudRanks(engine) && replay::ReplaySystem::of(engine);
}
const eng::Color kRed{1, 0, 0, 1};
const eng::Color kWhite{1, 1, 1, 1};

void setText(const eng::Ref<eng::TextLabel>& label, const std::string& text) {
    if (label) label->setText(text);
}

// The first place's look (crown, first-place background, red figures) or the usual one.
void firstPlaceLook(ScoreUnit& row, bool first) {
    show(row.crown, first);
    if (first && row.crown) row.crown->sprite = row.crownSprite;
    // Image, colour and figures are set for both cases, so a call with `first` false also undoes
    // an earlier first-place look.
    if (row.rankImg) row.rankImg->sprite = first ? row.firstPosSprite : row.defaultSprite;
    if (row.scoreImg) row.scoreImg->setColor(first ? row.firstPosColor : row.defaultColor);
    for (const auto* label : {&row.score, &row.rank})
        if (*label) (*label)->setColor(first ? kRed : kWhite);
}

void fillRow(ScoreUnit& row, const std::string& rank, const PlayerScore& entry) {
    setText(row.rank, rank);
    setText(row.username, cutName(entry.playerName));
    setText(row.score, std::to_string(entry.score));
}

// Where the entries with `score` begin in a list sorted highest first: the place they share.
size_t firstWithScore(const std::vector<PlayerScore>& sorted, int score) {
    return size_t(std::partition_point(sorted.begin(), sorted.end(),
                                       [score](const PlayerScore& e) { return e.score > score; }) -
                  sorted.begin());
}

svc::GamesClient* gamesClient(eng::Engine& engine) {
    const OnlineServices* services = OnlineServices::of(engine);
    return services ? services->games : nullptr;
}

}  // namespace

void HighscoreController::awake() {
    instance = this;
}

void HighscoreController::start() {
    listCount = 0;
    const GameManager* gm = GameManager::instance.get();
    const bool arabic = gm && gm->language == kArabic;
    if (eng::GameObject* loading = loadingPanel.get()) {
        show(loading->child(2), arabic);
        show(loading->child(3), !arabic);
    }
    show(loadingPanel, true);
    show(highscorePanel, false);
    show(errorPanel, false);
    show(playerUnit, false);
    const OnlineServices* services = OnlineServices::of(engine());
    show(webPageBtn, services && !services->leaderboardPage.empty());
    show(periodSwitch, cloudRanks(engine()));
    lightPeriod();
    // a player not signed in yet is signed in here, the screen showing the wait and its end
    FBManager* fb = FBManager::instance.get();
    const bool signingIn = gm && gm->allowToConnect && !gm->connected && fb;
    if (signingIn)
        fb->Connect(false);
    else if (DBManager* db = DBManager::instance.get())
        db->RetriveFFScores();
    reading_ = StartCoroutine(GetFFScores(signingIn));
}

void HighscoreController::ShowPeriod(int period) {
    svc::GamesClient* games = gamesClient(engine());
    DBManager* db = DBManager::instance.get();
    if (!games || !db || period < 0 || period > 2) return;
    // while the screen signs in, the read of the period chosen follows the sign-in
    if (const FBManager* fb = FBManager::instance.get();
        fb && fb->signIn == FBManager::SignIn::Running) {
        games->setRankedPeriod(svc::GamesClient::Period(period));
        return lightPeriod();
    }
    games->setRankedPeriod(svc::GamesClient::Period(period));
    lightPeriod();
    StopCoroutine(reading_);
    clearRows();
    show(highscorePanel, false);
    show(errorPanel, false);
    show(playerUnit, false);
    show(loadingPanel, true);
    db->RetriveFFScores();
    reading_ = StartCoroutine(GetFFScores(false));
}

void HighscoreController::lightPeriod() {
    const svc::GamesClient* games = gamesClient(engine());
    const size_t lit = size_t(games ? games->rankedPeriod() : svc::GamesClient::Period::All);
    for (size_t i = 0; i < periodButtons.size(); ++i)
        if (eng::Button* b = periodButtons[i].get())
            if (auto* art = b->gameObject().getComponent<eng::Image>())
                art->sprite = i == lit ? periodLit : periodUnlit;
}

void HighscoreController::clearRows() {
    for (const auto& row : rows_)
        if (row) row->gameObject().destroy();
    rows_.clear();
    listCount = 0;
}

void HighscoreController::OpenWebPage() {
    const OnlineServices* services = OnlineServices::of(engine());
    const eng::SystemInfo* system = engine().platform().system;
    if (!services || services->leaderboardPage.empty()) return;
    // the page in the game's language, at the signed-in player's own row: the link names the
    // player by the public id of their row, never by anything that signs them in
    const GameManager* gm = GameManager::instance.get();
    const FBManager* fb = FBManager::instance.get();
    std::string page =
        services->leaderboardPage + "?lang=" + (gm && gm->language == kArabic ? "ar" : "en");
    if (fb && !fb->UserID().empty())
        page += "&me=" + svc::encodeQueryValue(fb->UserID()) + "#found";
    if (system && system->openInBrowser(page)) {
        eng::Log::info("the leaderboard page opened in the browser: " + page);
    } else {
        eng::Log::warning("no browser to open the leaderboard page " + page + " in");
    }
}

// Looks every frame, so the rows show in the first frame after they are built; a sign-in or
// a read that has not ended after a minute is given up.
eng::Routine HighscoreController::GetFFScores(bool signingIn) {
    const double giveUpAt = engine().time().time() + kGiveUpSeconds;
    if (signingIn) {
        for (const FBManager* fb = FBManager::instance.get();
             fb && fb->signIn == FBManager::SignIn::Running; fb = FBManager::instance.get()) {
            if (engine().time().time() >= giveUpAt) co_return finish(false);
            co_await eng::waitFrame();
        }
        const GameManager* gm = GameManager::instance.get();
        DBManager* db = DBManager::instance.get();
        if (!gm || !gm->connected || !db) co_return finish(false);  // could not sign in
        db->RetriveFFScores();
    }
    for (;;) {
        const DBManager* db = DBManager::instance.get();
        if (db && db->isLoaded) {
            const bool any = !db->sortedList().empty();
            if (any) buildRows(db->sortedList());
            co_return finish(any);
        }
        if (engine().time().time() >= giveUpAt) co_return finish(false);
        co_await eng::waitFrame();
    }
}

// Only the panel to show needs switching on, because start hid both the list and the error panel.
void HighscoreController::finish(bool listShown) {
    show(loadingPanel, false);
    show(listShown ? highscorePanel : errorPanel, true);
}

void HighscoreController::buildRows(const std::vector<PlayerScore>& sorted) {
    const UserData me;
    const DBManager* db = DBManager::instance.get();
    const std::vector<size_t>* shown = db ? db->shownFor(me.userID) : nullptr;
    const size_t count = shown ? shown->size() : sorted.size();
    // the games service gives the own entry's place among all entries; on the whole node it is
    // found here, equal scores sharing the place of the first of them
    const bool ranked = cloudRanks(engine());
    auto place = [&](size_t i) {
        return ranked && db ? db->positionOf(i) : firstWithScore(sorted, sorted[i].score);
    };
    for (size_t n = 0; n < count; ++n) {
        const size_t i = shown ? (*shown)[n] : n;
        const PlayerScore& e = sorted[i];
        const bool own = e.playerID == me.userID;
        if (own) {
            showOwnRow(e, int(place(i)));
            followDisplayName(e, me);
        }
        if (listCount < kMaxRows && e.postData) addListedRow(e, own);
    }
}

// The stored name follows the current display name: the screen asks the database to write it.
void HighscoreController::followDisplayName(const PlayerScore& own, const UserData& me) {
    if (me.username == own.playerName) return;
    if (DBManager* db = DBManager::instance.get()) db->ChangeFFUsername(own.playerID, me.username);
}

// The own row counts every entry of the read, listed or not; an unlisted player shows no rank.
void HighscoreController::showOwnRow(const PlayerScore& entry, int position) {
    ScoreUnit* row = playerUnit.get();
    if (!row) return;
    const GameManager* gm = GameManager::instance.get();
    // Without a GameManager the player counts as unlisted.
    const bool listed = gm && gm->showInLeaderBoard;
    fillRow(*row, listed ? std::to_string(position + 1) : std::string(), entry);
    firstPlaceLook(*row, position == 0 && listed);
    show(playerUnit, true);
}

// The rows are the first listed entries, highest first: a row's rank is the place among them,
// equal scores sharing the rank of the first of them.
void HighscoreController::addListedRow(const PlayerScore& entry, bool own) {
    eng::GameObject* container = viewContainer.get();
    if (!container || !rowPrefab) return;
    eng::GameObject* made = engine().instantiate([&]() -> eng::GameObject* {
        ScoreUnit* copy = rowPrefab(*container);
        return copy ? &copy->gameObject() : nullptr;
    });
    ScoreUnit* row = made ? made->getComponent<ScoreUnit>() : nullptr;
    if (!row) return;
    made->setActive(true);
    const int rank =
        listCount > 0 && entry.score == lastListedScore_ ? lastListedRank_ : listCount + 1;
    lastListedScore_ = entry.score;
    lastListedRank_ = rank;
    fillRow(*row, std::to_string(rank), entry);
    show(row->ownMark, own);
    if (row->tap) {
        row->tap->interactable = ranksScores(engine());
        row->tap->onClick.add([self = eng::Ref<HighscoreController>(this), id = entry.playerID] {
            if (self) self->watchEntry(id);
        });
    }
    firstPlaceLook(*row, rank == 1);
    if (made->hasLayout()) made->layout().anchoredPosition = {0, -height * float(listCount)};
    rows_.push_back(row);
    ++listCount;
}

// The cloud keeps the verified best game of every listed entry: it is fetched, kept beside the
// player's own replays, and watched from the next frame.
void HighscoreController::watchEntry(const std::string& playerId) {
    if (!ranksScores(engine())) return;
    OnlineServices::of(engine())->games->readReplay(
        playerId, [self = eng::Ref<HighscoreController>(this)](const svc::Result<std::string>& r) {
            // The answer can come after the screen has closed, so `self` is tested before anything
            // else; a cancelled read ends without a log line.
            if (!self || r.canceled()) return;
            if (r.faulted())
                return eng::Log::warning("this entry's game cannot be watched: " + r.error);
            replay::ReplaySystem* replays = replay::ReplaySystem::of(self->engine());
            if (!replays || replays->folder().empty()) return;
            const std::string file = replays->folder() + "/" + kWatchedEntryFile;
            std::string error;
            if (!eng::writeFileAtomic(file, r.value, &error))
                return eng::Log::warning("this entry's game cannot be kept: " + error);
            // The replay system is given a path, not the data, so the request follows only a
            // successful write.
            replays->requestWatchFile(file);
        });
}

void HighscoreController::describe(nlohmann::json& out) const {
    auto rowOf = [](const ScoreUnit& row) {
        auto text = [](const eng::Ref<eng::TextLabel>& l) { return l ? l->text() : std::string(); };
        return nlohmann::json{{"rank", text(row.rank)},
                              {"name", text(row.username)},
                              {"score", text(row.score)},
                              {"crown", row.crown && row.crown->gameObject().activeSelf()}};
    };
    nlohmann::json& board = out["leaderboard"];
    // Set up as an array first, so that a board without rows gives an empty array and not null.
    board["rows"] = nlohmann::json::array();
    for (const auto& row : rows_)
        if (row) board["rows"].push_back(rowOf(*row));
    const ScoreUnit* own = playerUnit.get();
    board["own"] = own && own->gameObject().activeSelf() ? rowOf(*own) : nlohmann::json(nullptr);
    const auto shown = [](const eng::Ref<eng::GameObject>& panel) {
        return panel && panel->activeSelf();
    };
    // The order decides when more than one panel is active: error goes before list, and list
    // before loading.
    board["panel"] = shown(errorPanel)       ? "error"
                     : shown(highscorePanel) ? "list"
                     : shown(loadingPanel)   ? "loading"
                                             : "none";
}

}  // namespace game
