// The cloud on one HTTP(S) port: connections, their limits and the workers that answer them.
#pragma once

#include <cstddef>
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
    // Requests worked on at once. The store's work runs on these threads, never on the one
    // that reads and writes the sockets, so a slow query never holds up other connections.
    int threads = 16;
    // Opens the store the server keeps everything in (null with `error` set when it cannot);
    // null: SQLite in dataDir. Servers that share one database get it from here.
    std::function<std::unique_ptr<Store>(std::string& error)> openStore;
    // Peers whose X-Forwarded-For names the client (a load balancer in front); others' is
    // ignored. They are also free of the cap per address: the front limits its own clients.
    std::vector<std::string> trustedProxies;
    // Requests each client address and each account may make (429 with Retry-After beyond).
    RateLimits limits;

    // What the clients can hold. A connection beyond the cap of its address is closed as soon
    // as it comes. At the global cap the address holding the most connections gives one up
    // (an idle one if it has one) to the newcomer, unless the newcomer's address would then
    // hold as many: so a few dozen addresses never hold all the room, whatever they do.
    int maxConnections = 10000;
    int maxConnectionsPerAddress = 128;
    // Whole top-level nodes (megabytes each, at the reader's pace) sent to one client address
    // at once; its further reads of them wait for a turn, up to `requestSeconds`, then 429.
    int wholeReadsPerAddress = 16;
    // A request must have come whole (line, headers, body) within this many seconds of its
    // connection opening or of the previous answer on it, however slowly its bytes come.
    int requestSeconds = 10;
    int idleSeconds = 5;  // a connection with nothing to read or send for this long is closed
    // An answer is taken at least this fast, measured over each idle timeout's span of it:
    // a slower reader is closed, and the answer it held is let go.
    int minSendBytesPerSecond = 4096;
    size_t maxHeaderBytes = 16 * 1024;  // the request line and headers together
    int maxHeaderLines = 100;
    // Serve HTTPS with this certificate chain and key (PEM files); both empty: plain HTTP. A
    // key file that others may read or write is refused.
    std::string tlsCertFile;
    std::string tlsKeyFile;
    // TLS handshakes each client address may begin (trusted proxies: any number); a
    // connection beyond is closed before its handshake costs anything.
    Rate handshakesPerAddress{120, 10};
    // A file only its owner may read, holding a token (16 bytes at least; a trailing newline
    // is removed): GET /metrics then answers only "Authorization: Bearer TOKEN". Empty: the
    // metrics are open to all.
    std::string metricsTokenFile;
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
    std::string url() const;  // "http://127.0.0.1:PORT/" (https with a certificate)
    // Stops accepting, gives the requests being worked on up to 5 s to be answered, then
    // closes every connection. Also done by the destructor.
    void stop();
    ~Server();

    struct Impl;  // public only so that the event loops beside it can name it

  private:
    explicit Server(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace cloud
