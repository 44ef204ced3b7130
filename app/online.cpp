// Wiring the online half: the cloud's URL, the embedded cloud, reachability and network time.
#include "app/online.h"

#include <filesystem>

#include "cloud/server.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/http/curl_http_client.h"
#include "engine/platform/http/offline_http_client.h"
#include "engine/platform/storage/settings_store.h"
#include "game/localization/localization_manager.h"

namespace app {

namespace {

// Settles at start-up which cloud the game talks to and builds the clients around it. The
// constructor fixes cloudUrl_ first, because reachability, sign-in, the games client and the
// leaderboard page are all derived from it. When there is no cloud it stops early and leaves
// services_ unfilled, which attach reads as a reason to add the HTTP poll alone.
std::string withSlash(std::string url) {
    if (!url.empty() && url.back() != '/') url += '/';
    return url;
}

// A cloud on this computer needs no network to be reached.
bool onThisComputer(const std::string& url) {
    // A host counts only where the URL's first "://" stands, so localhost inside a later query
    // does not match. The closing colon or slash keeps out longer names that merely begin with
    // localhost.
    for (const char* host : {"://127.", "://localhost:", "://localhost/", "://[::1]"}) {
        const size_t at = url.find(host);
        if (at != std::string::npos && at == url.find("://")) return true;
    }
    return false;
}

}  // namespace

Online::Online(const Options& o, const std::string& dataFolder, const eng::SettingsStore& settings,
               const eng::SystemInfo& system) {
    if (!o.offline && o.cloudUrl.empty()) {
        // This computer's own cloud, for its players, on a port nobody else has.
        cloud::ServerOptions embedded;
        embedded.dataDir = dataFolder + "/cloud";
        // the scores sent to it are played back by this very program
        std::error_code ec;
        // With ec passed, a failed read gives an empty path instead of throwing, so start-up goes
        // on with an empty verifier.
        embedded.verifier = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        std::string error;
        cloud_ = cloud::Server::start(embedded, error);
        if (cloud_) {
            cloudUrl_ = cloud_->url();
            eng::Log::info("the leaderboard page is at " + cloudUrl_);
        } else
            eng::Log::error("the local cloud did not start: " + error);
    } else if (!o.offline) {
        cloudUrl_ = withSlash(o.cloudUrl);
    }
    // An embedded cloud that did not start leaves cloudUrl_ empty, and the run then continues just
    // as with --offline.
    const bool offline = o.offline || cloudUrl_.empty();
    reach_ = std::make_unique<Reachability>(system, offline,
                                            cloud_ != nullptr || onThisComputer(cloudUrl_));
    if (offline) {
        http_ = std::make_unique<eng::OfflineHttpClient>();
        return;
    }
    auto curl = std::make_unique<eng::CurlHttpClient>(o.cloudCa);
    // http_ owns the client but knows it only by its base type; this plain pointer keeps the curl
    // calls giveNetworkTime needs within reach, and stays null when offline.
    curl_ = curl.get();
    http_ = std::move(curl);
    database_ = std::make_unique<svc::RestDatabaseClient>(*http_);
    auth_ = std::make_unique<svc::RestAuthClient>(*http_, cloudUrl_);
    const std::string preferred = settings.getString("name");
    // The name is captured by copy, so a setting changed later in the run is not seen through this
    // callback.
    games_ = std::make_unique<svc::DesktopGamesClient>(*http_, cloudUrl_, dataFolder,
                                                       [preferred] { return preferred; });
    games_->setPlaceholderWord([] {
        const game::LocalizationManager* texts = game::LocalizationManager::instance.get();
        const std::string* word = texts ? texts->find("name.placeholder") : nullptr;
        return word ? *word : std::string("Player");
    });
    services_.database = database_.get();
    services_.auth = auth_.get();
    // A separate database URL moves the data root alone and passes false here; sign-in and the
    // games client stay on cloudUrl_.
    games_->setRanksScores(o.databaseUrl.empty());
    services_.games = games_.get();
    services_.databaseRoot = o.databaseUrl.empty() ? cloudUrl_ : withSlash(o.databaseUrl);
    services_.leaderboardPage = cloudUrl_ + "leaderboard";
}

// Defined here because the header only declares cloud::Server, and unique_ptr needs the complete
// type to delete it.
Online::~Online() = default;

void Online::giveNetworkTime(double seconds) {
    if (curl_ && curl_->inFlight() > 0) curl_->waitForActivity(seconds);
}

void Online::attach(eng::Engine& engine) {
    poll_ = std::make_unique<eng::HttpSystem>(*http_);
    engine.addSystem(poll_.get());
    if (services_.database) engine.addSystem(&services_);
}

}  // namespace app
