// The hosted services' clients, handed to the game as an engine system.
#pragma once

#include <string>

#include "engine/core/engine.h"

namespace svc {
class AuthClient;
class DatabaseClient;
class GamesClient;
}  // namespace svc

namespace game {

// The hosted services the game talks to, handed to the engine by the program (or a test) as
// one of its systems: the online components find them through `of(engine)`. A missing client
// (an offline run, a bare test) leaves its feature signed out.
class OnlineServices final : public eng::System {
  public:
    svc::DatabaseClient* database = nullptr;
    svc::AuthClient* auth = nullptr;
    svc::GamesClient* games = nullptr;
    // The database root URL, ending in "/".
    std::string databaseRoot;
    // The leaderboard's web page of the cloud the game uses; empty when there is none.
    std::string leaderboardPage;

    static OnlineServices* of(eng::Engine& engine) { return engine.system<OnlineServices>(); }
};

}  // namespace game
