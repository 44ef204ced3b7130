// yumbler-cloud: the game's cloud (database, games service, authentication service) as a
// server for a household, a LAN or the internet.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "cloud/postgres/pg_store.h"
#include "cloud/server.h"

namespace {

constexpr const char* kHelp =
    R"(Usage: yumbler-cloud --listen HOST:PORT --data DIR [--secret-file F] [--threads N]
                     [--store POSTGRESQL] [--tls-cert FILE --tls-key FILE] [limits]

Serves the game's JSON-tree database, games service and authentication service over HTTP,
or HTTPS with a certificate.

  --listen HOST:PORT  address to listen on (PORT 0: any free port); e.g. 127.0.0.1:8090
  --data DIR          folder of the database (cloud.db) and of the generated signing key
  --secret-file F     sign ID tokens with the contents of F (at least 32 bytes; a trailing
                      newline is removed) instead of a key generated into DIR
  --threads N         requests worked on at once (default 256); connections are served
                      by four event loops beside them, however many there are
  --store POSTGRESQL  keep everything in this PostgreSQL database (a libpq connection string
                      or a postgresql:// URI) instead of SQLite in DIR, so that several
                      servers behind a load balancer share it; needs --secret-file, the same
                      file on every server. Put a password in a passfile, not in the URI.
  --tls-cert FILE     serve HTTPS with this certificate chain (PEM)
  --tls-key FILE      and this private key (PEM), which only its owner may read
  --help              this text

Limits (a connection beyond a cap is closed as soon as it comes):
  --max-connections N              open connections in all (default 10000)
  --max-connections-per-address N  open connections from one address (default 256);
                                   trusted proxies are not counted
  --request-timeout S              a request must come whole within S seconds of its
                                   connection opening or of the previous answer (default 10)
  --idle-timeout S                 a connection silent for S seconds is closed (default 5)

Prints "listening on URL" when it is ready, then one line per request on standard error
(method, path without its query, status, milliseconds, client address). GET /metrics
answers the server's counts in the Prometheus text format. SIGTERM or SIGINT stops
accepting, gives the requests being answered 5 seconds, closes the rest and exits with 0.
)";

// Each connection is a file descriptor: as many as the system allows this process.
void raiseFileLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A whole number of at least 1, or nothing.
std::optional<int> positive(const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end || n < 1 || n > 1'000'000) return std::nullopt;
    return int(n);
}

int usage(const std::string& message) {
    std::fprintf(stderr, "yumbler-cloud: %s\n(yumbler-cloud --help lists the options)\n",
                 message.c_str());
    return 2;
}

bool parseListen(const std::string& text, cloud::ServerOptions& options) {
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    char* end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    if (end == text.c_str() + colon + 1 || *end || port < 0 || port > 65535) return false;
    options.host = host;
    options.port = int(port);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    cloud::ServerOptions options;
    options.threads = 256;
    bool listen = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        const std::map<std::string, int*> counts = {
            {"--threads", &options.threads},
            {"--max-connections", &options.maxConnections},
            {"--max-connections-per-address", &options.maxConnectionsPerAddress},
            {"--request-timeout", &options.requestSeconds},
            {"--idle-timeout", &options.idleSeconds},
        };
        if (arg != "--listen" && arg != "--data" && arg != "--secret-file" && arg != "--store" &&
            arg != "--tls-cert" && arg != "--tls-key" && !counts.contains(arg)) {
            return usage("unknown option " + arg);
        }
        if (i + 1 >= argc) return usage(arg + " needs a value");
        const std::string value = argv[++i];
        if (arg == "--listen") {
            if (!parseListen(value, options)) return usage("--listen needs HOST:PORT");
            listen = true;
        } else if (arg == "--data") {
            options.dataDir = value;
        } else if (arg == "--secret-file") {
            options.secretFile = value;
        } else if (arg == "--store") {
            options.openStore = [conninfo = value](std::string& error) {
                return cloud::openPostgresStore({.conninfo = conninfo}, error);
            };
        } else if (arg == "--tls-cert") {
            options.tlsCertFile = value;
        } else if (arg == "--tls-key") {
            options.tlsKeyFile = value;
        } else {
            const std::optional<int> n = positive(value);
            if (!n) return usage(arg + " needs a whole number above 0");
            *counts.at(arg) = *n;
        }
    }
    if (!listen) return usage("--listen is required");
    if (options.dataDir.empty()) return usage("--data is required");
    // A key of its own on each server would make every other server refuse its tokens.
    if (options.openStore && options.secretFile.empty())
        return usage("--store needs --secret-file, the same on every server");

    if (options.tlsCertFile.empty() != options.tlsKeyFile.empty())
        return usage("--tls-cert and --tls-key go together");
    raiseFileLimit();
    // Whole-node answers of megabytes come and go on many threads: kept out of the arenas, they
    // go back to the system when the last reader has them sent.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);

    // The signals are taken by sigwait below, never by a server thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    std::string error;
    std::unique_ptr<cloud::Server> server = cloud::Server::start(options, error);
    if (!server) {
        std::fprintf(stderr, "yumbler-cloud: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening on %s\n", server->url().c_str());
    std::fflush(stdout);

    int signal = 0;
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "yumbler-cloud: stopping\n");
    server->stop();
    return 0;
}
