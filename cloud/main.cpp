// yumbler-cloud: the game's cloud (database, games service, authentication service) as a
// server for a household or a LAN.
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cloud/postgres/pg_store.h"
#include "cloud/server.h"

namespace {

constexpr const char* kHelp =
    R"(Usage: yumbler-cloud --listen HOST:PORT --data DIR [--secret-file F] [--threads N]
                     [--store POSTGRESQL]

Serves the game's JSON-tree database, games service and authentication service over HTTP.

  --listen HOST:PORT  address to listen on (PORT 0: any free port); e.g. 127.0.0.1:8090
  --data DIR          folder of the database (cloud.db) and of the generated signing key
  --secret-file F     sign ID tokens with the contents of F (at least 32 bytes; a trailing
                      newline is removed) instead of a key generated into DIR
  --threads N         connections served at once (default 256)
  --store POSTGRESQL  keep everything in this PostgreSQL database (a libpq connection string
                      or a postgresql:// URI) instead of SQLite in DIR, so that several
                      servers behind a load balancer share it; needs --secret-file, the same
                      file on every server. Put a password in a passfile, not in the URI.
  --help              this text

Prints "listening on URL" when it is ready, then one line per request on standard error
(method, path without its query, status, milliseconds). SIGTERM or SIGINT finishes the
requests in flight and exits with 0.
)";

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
        if (arg != "--listen" && arg != "--data" && arg != "--secret-file" && arg != "--threads" &&
            arg != "--store") {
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
        } else {
            options.threads = std::atoi(value.c_str());
            if (options.threads < 1) return usage("--threads needs a whole number above 0");
        }
    }
    if (!listen) return usage("--listen is required");
    if (options.dataDir.empty()) return usage("--data is required");
    // A key of its own on each server would make every other server refuse its tokens.
    if (options.openStore && options.secretFile.empty())
        return usage("--store needs --secret-file, the same on every server");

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
