// The program's online half: reachability, the HTTP client, the embedded cloud, the services.
#pragma once

#include <memory>
#include <string>

#include "app/options.h"
#include "engine/platform/http/curl_http_client.h"
#include "engine/platform/http/http_client.h"
#include "engine/platform/http/http_system.h"
#include "engine/platform/storage/system_info.h"
#include "game/online/services.h"
#include "services/desktop_games_client.h"
#include "services/rest_auth_client.h"
#include "services/rest_database_client.h"

namespace cloud {
class Server;
}

namespace eng {
class SettingsStore;
}

namespace app {

// The network as the game sees it: unreachable with --offline; reachable while the cloud is on
// this computer (loopback needs no network); otherwise what the system says.
class Reachability final : public eng::SystemInfo {
  public:
    Reachability(const eng::SystemInfo& system, bool offline, bool localCloud)
        : system_(system), offline_(offline), local_(localCloud) {}
    std::string language() const override { return system_.language(); }
    bool reachable() const override { return !offline_ && (local_ || system_.reachable()); }
    bool openInBrowser(const std::string& url) const override { return system_.openInBrowser(url); }

  private:
    const eng::SystemInfo& system_;
    bool offline_, local_;
};

// The program's online half: the HTTP client polled every frame, the embedded cloud unless a
// URL names another (or --offline), the three service clients, and the services handed to the
// game. The games-service player's name is the "name" setting, else the desktop account's.
class Online {
  public:
    Online(const Options& options, const std::string& dataFolder,
           const eng::SettingsStore& settings, const eng::SystemInfo& system);
    ~Online();

    // Adds the HTTP poll and the services to the engine's systems.
    void attach(eng::Engine& engine);
    eng::SystemInfo& reachability() { return *reach_; }
    eng::HttpClient& http() { return *http_; }
    // Headless, simulated frames pass much faster than the network answers: a frame with
    // requests in flight first gives them up to `seconds` of real time, as a windowed frame
    // would. Windowed play never calls it.
    void giveNetworkTime(double seconds);
    // The cloud's root URL ("http://127.0.0.1:PORT/"), empty when offline.
    const std::string& cloudUrl() const { return cloudUrl_; }

  private:
    std::unique_ptr<cloud::Server> cloud_;
    std::unique_ptr<eng::HttpClient> http_;
    eng::CurlHttpClient* curl_ = nullptr;
    std::unique_ptr<eng::HttpSystem> poll_;
    std::unique_ptr<Reachability> reach_;
    std::unique_ptr<svc::RestDatabaseClient> database_;
    std::unique_ptr<svc::RestAuthClient> auth_;
    std::unique_ptr<svc::DesktopGamesClient> games_;
    game::OnlineServices services_;
    std::string cloudUrl_;
};

}  // namespace app
