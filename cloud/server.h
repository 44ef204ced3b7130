#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cloud/clock.h"
#include "cloud/limits.h"
#include "cloud/store.h"

namespace cloud {

struct ServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;            // 0: an ephemeral port
    std::string dataDir;     // SQLite file and generated key live here
    std::string secretFile;  // empty: generate/keep a key in dataDir
    // One line per request; may be called from server threads; null: no log.
    std::function<void(const std::string&)> log;
    Clock clock;  // null: the system clock
    // Connections served at once. A kept-alive connection holds its thread between requests
    // (for up to a second), so this is the number of busy clients served without queueing.
    int threads = 16;
    // Opens the store the server keeps everything in (null with `error` set when it cannot);
    // null: SQLite in dataDir. Servers that share one database get it from here.
    std::function<std::unique_ptr<Store>(std::string& error)> openStore;
    // Peers whose X-Forwarded-For names the client (a load balancer in front); others' is
    // ignored.
    std::vector<std::string> trustedProxies;
    // Requests each client address and each account may make (429 with Retry-After beyond).
    RateLimits limits;
    // The game's program, which plays back the replays of the scores sent (--verifier); empty:
    // scores are not verified here.
    std::string verifier;
};

// The cloud on one HTTP port: the database, the games service and the authentication service.
class Server {
  public:
    // Listening when it returns; null with `error` set when it cannot start.
    static std::unique_ptr<Server> start(const ServerOptions& options, std::string& error);
    int port() const;
    std::string url() const;  // "http://127.0.0.1:PORT/"
    // A client's idle kept-alive connection holds stop() up to a second: close clients first.
    void stop();  // finishes requests in flight; also done by the destructor
    ~Server();

  private:
    struct Impl;
    explicit Server(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace cloud
