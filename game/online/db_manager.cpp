// The cloud database: uploads, merges of the cloud copies and the leaderboard read.
#include "game/online/db_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>

#include <nlohmann/json.hpp>

#include "engine/anim/animator.h"
#include "engine/core/engine.h"
#include "engine/core/instance.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/platform/storage/system_info.h"
#include "game/core/game_manager.h"
#include "game/online/fb_manager.h"
#include "game/online/name_cut.h"
#include "game/online/services.h"
#include "game/online/user_data.h"
#include "game/online/user_item_data.h"
#include "game/shop/shop_manager.h"
#include "services/auth_client.h"
#include "services/database_client.h"
#include "services/records.h"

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

// A record's value as text, the way the records are read (see svc::valueText).
std::optional<std::string> textOf(const json& record, const char* key) {
    if (!record.is_object()) return std::nullopt;
    const auto it = record.find(key);
    return it == record.end() ? std::nullopt : svc::valueText(*it);
}

std::optional<int> intFrom(std::string_view text) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [p, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || p != end) return std::nullopt;
    return value;
}

std::optional<bool> boolFrom(std::string_view text) {
    auto is = [&](std::string_view word) {
        return std::equal(text.begin(), text.end(), word.begin(), word.end(),
                          [](char a, char b) { return std::tolower((unsigned char)a) == b; });
    };
    if (is("true")) return true;
    if (is("false")) return false;
    return std::nullopt;
}

std::optional<int> intOf(const json& record, const char* key) {
    const auto text = textOf(record, key);
    return text ? intFrom(*text) : std::nullopt;
}

// The fields the leaderboard reads of every score record, and the best-score merge of its own.
const std::vector<std::string> kScoreFields{"userID", "username", "highscore", "postData"};
const std::vector<std::string> kBestScoreFields{"userID", "highscore"};

// Local plus cloud, kept between 0 and `cap`: a count never wraps around.
int merged(int local, int cloud, int cap) {
    return int(std::clamp<long long>((long long)local + cloud, 0, cap));
}

}  // namespace

// What tells the two uploads apart.
struct DBManager::Upload {
    const char* node;
    bool GameManager::*gate;
    bool GameManager::*error;
    bool logs;            // "Starting" and "Finish"
    bool keepsPauseLook;  // no "exit_save" once the pause screen was shown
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
}

eng::Routine DBManager::PostFFScoreRequest() {
    static const Upload score{
        "ff_highscore", &GameManager::ffScoresLoaded, &GameManager::errorFFPosting, false, false,
        +kScoreUpload};
    return upload(score);
}

eng::Routine DBManager::PostItemsRequest() {
    static const Upload items{
        "items",      &GameManager::itemsLoaded, &GameManager::errorItemPosting, true, true,
        +kItemsUpload};
    return upload(items);
}

bool DBManager::reachable() {
    const eng::SystemInfo* system = engine().platform().system;
    return system && system->reachable();
}

// The record goes up only for a signed-in player with a network whose cloud copy has been
// merged, so that a local value never replaces a cloud value nobody has seen. A failed or
// impossible upload marks the cloud copy as stale; the next upload sends the values again.
eng::Routine DBManager::upload(const Upload& kind) {
    if (kind.logs) eng::Log::info("Starting");
    GameManager* gm = GameManager::instance.get();
    const bool online = reachable();
    if (gm && gm->connected && online && gm->*kind.gate) {
        indicate("save");
        auto tokenReady = eng::makeAsync();
        withFreshToken([tokenReady](bool ok) { tokenReady->finish(ok); });
        co_await eng::waitAsync(tokenReady);
        auto sent = eng::makeAsync();
        gm = GameManager::instance.get();
        const FBManager* fb = FBManager::instance.get();
        if (gm && fb && reference && tokenReady->ok) {
            const auto [userID, body] = kind.record(*gm);
            reference->put(
                {kind.node, userID}, body, fb->dbIdToken, kUploadTimeout,
                [sent](const svc::Result<svc::Nothing>& r) { sent->finish(r.completed()); });
            co_await eng::waitAsync(sent);
        } else {
            sent->finish(false);
        }
        if (sent->ok) co_await eng::waitSeconds(kSavedShownFor);
        if (GameManager* state = GameManager::instance.get()) {
            if (!sent->ok)
                indicate("error");
            else if (!(kind.keepsPauseLook && state->pauseScreenShowed))
                indicate("exit_save");
            state->*kind.error = !sent->ok;
            state->SaveData();
        }
    } else if (gm && gm->connected && !online) {
        indicate("no_internet");
        gm->*kind.error = true;
        gm->SaveData();
    } else if (gm && !gm->connected && online && gm->connected1stTime) {
        gm->*kind.error = true;
        gm->SaveData();
    }
    hideBlockPanel();
    if (kind.logs) eng::Log::info("Finish");
}

// Uploads and the leaderboard read may come an hour after the sign-in: the token is renewed
// first when it is about to expire.
void DBManager::withFreshToken(std::function<void(bool ok)> then) {
    OnlineServices* services = OnlineServices::of(engine());
    if (!services || !services->auth) return then(true);
    services->auth->idToken(
        false, [self = eng::Ref<DBManager>(this), then](const svc::Result<std::string>& r) {
            if (r.completed()) {
                if (FBManager* fb = FBManager::instance.get()) fb->dbIdToken = r.value;
                if (self && self->reference) self->reference->setAuthToken(r.value);
            }
            then(r.completed());
        });
}

void DBManager::RetriveFFScores() {
    isLoaded = false;
    scores.clear();
    eng::Log::info("Clicked");
    withFreshToken([self = eng::Ref<DBManager>(this)](bool) {
        if (!self) return;
        if (!self->reference) {
            eng::Log::info("Failed To Load Data");
            self->isLoaded = true;
            return;
        }
        self->reference->readRecordsOnce({"ff_highscore"}, kScoreFields,
                                         [self](const svc::Result<svc::Records>& r) {
                                             if (!self || r.canceled())
                                                 return;  // a canceled read never ends the wait
                                             if (r.faulted()) {
                                                 eng::Log::info("Failed To Load Data");
                                                 self->isLoaded = true;
                                                 return;
                                             }
                                             self->onScores(r.value);
                                         });
    });
}

// A record that lacks a key or holds a value that does not parse stops the handling there:
// the list is not replaced and the read never counts as ended.
void DBManager::onScores(const svc::Records& node) {
    if (!node.node) return;
    eng::Log::info("Data 1 Loaded Successfully");
    eng::Log::info(std::to_string(node.children.size()));
    if (node.children.empty()) {
        eng::Log::info("No result");
    } else {
        eng::Log::info("result more than one");
        std::string line;  // used again for every entry's two lines
        scores.reserve(node.children.size());
        for (const svc::RecordTexts& child : node.children) {
            const auto& [id, name, shown, listedText] =
                std::tie(child.fields[0], child.fields[1], child.fields[2], child.fields[3]);
            line.assign(name.value_or("")).append(":").append(shown.value_or(""));
            eng::Log::info(line);
            const auto score = shown ? intFrom(*shown) : std::nullopt;
            const auto listed = listedText ? boolFrom(*listedText) : std::nullopt;
            if (!id || !name || !score || !listed) return;
            char digits[16];
            line.assign(*name).append(" / ").append(
                digits, std::to_chars(digits, digits + sizeof digits, *score).ptr);
            eng::Log::info(line);
            scores.emplace_back(*id, *name, *score, *listed);
        }
    }
    eng::Log::info("______ Scores List ______");
    std::vector<PlayerScore> sorted = scores;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const PlayerScore& a, const PlayerScore& b) { return a.score > b.score; });
    sortedList = std::move(sorted);
    isLoaded = true;
}

void DBManager::showLoadingOverlay() const {
    if (const GameManager* gm = GameManager::instance.get(); gm && gm->loadingPanel)
        gm->loadingPanel->setTrigger(gm->language == kArabic ? "ar_appear" : "en_appear");
}

eng::Routine DBManager::CheckFFData() {
    showLoadingOverlay();
    const UserData me;
    if (reference)
        reference->readRecordsOnce({"ff_highscore"}, kBestScoreFields,
                                   [userID = me.userID](const svc::Result<svc::Records>& r) {
                                       if (r.faulted()) eng::Log::info("Failed To Load Data");
                                       if (!r.completed()) return;
                                       eng::Log::info("Data 1 Loaded Successfully");
                                       eng::Log::info(std::to_string(r.value.children.size()));
                                       GameManager* gm = GameManager::instance.get();
                                       if (gm && mergeBestScore(r.value, userID)) {
                                           gm->ffScoresLoaded = true;
                                           gm->SaveData();
                                       }
                                   });
    co_await eng::waitFrame();
}

// The higher of the local and the cloud best score wins.
bool DBManager::mergeBestScore(const svc::Records& node, const std::string& userID) {
    if (!node.node) return false;
    GameManager* gm = GameManager::instance.get();
    for (const svc::RecordTexts& child : node.children) {
        const auto& [id, highscore] = std::tie(child.fields[0], child.fields[1]);
        if (!id) return false;
        if (*id != userID) continue;
        const auto cloud = highscore ? intFrom(*highscore) : std::nullopt;
        if (!cloud) return false;
        if (gm->ff_highscore < *cloud) gm->ff_highscore = *cloud;
    }
    return true;
}

// Only the player's own inventory is read: nobody else's is any business of this device.
eng::Routine DBManager::CheckItems() {
    showLoadingOverlay();
    const UserItemData me;
    if (reference)
        reference->readOnce({"items", me.userID}, [userID = me.userID](const svc::Result<json>& r) {
            GameManager* gm = GameManager::instance.get();
            if (r.completed() && gm && mergeItems(r.value, userID)) {
                gm->itemsLoaded = true;
                gm->SaveData();
            }
            // whatever came of the read, an open shop shows the counts as they are now
            if (ShopManager* shop = ShopManager::instance.get()) shop->UpdateStock();
        });
    co_await eng::waitFrame();
}

// The cloud counts are added to the local ones once per account and device; the shop's caps
// hold (one Doredero fruit at most), and coins saturate instead of overflowing. A record that
// does not parse merges nothing, so no count is added twice on a later try.
bool DBManager::mergeItems(const json& record, const std::string& userID) {
    GameManager* gm = GameManager::instance.get();
    if (record.is_null()) return true;
    const auto id = textOf(record, "userID");
    if (!id) return false;
    if (*id == userID) {
        const auto coins = intOf(record, "coins");
        const auto yumbler = intOf(record, "yumblerFruits");
        const auto cruncher = intOf(record, "cruncherFruits");
        const auto amulets = intOf(record, "luckyAmulets");
        if (!coins || !yumbler || !cruncher || !amulets) return false;
        gm->rewardedCoins = merged(gm->rewardedCoins, *coins, INT_MAX);
        gm->yumblerFruits = merged(gm->yumblerFruits, *yumbler, kMaxYumblerFruits);
        gm->cruncherFruits = merged(gm->cruncherFruits, *cruncher, kMaxCruncherFruits);
        gm->itemAmulet = merged(gm->itemAmulet, *amulets, kMaxLuckyAmulets);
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
    reference->setValue({"ff_highscore", userId, "username"},
                        cutToCharacters(username, kStoredNameCharacters),
                        [](const svc::Result<svc::Nothing>&) {});
}

}  // namespace game
