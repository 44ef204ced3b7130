// yumbler-cloud: the game's cloud (database, games service, authentication service) as a
// server for a household, a LAN or the internet.
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "cloud/postgres/pg_store.h"
#include "cloud/server.h"

namespace {

// Reads the command line into ServerOptions, starts the server with them and waits for a signal to
// stop it; backup is a path of its own that returns before any of this. Options are checked one by
// one as they are read, then against each other, and only then is process-wide state set: file
// limit, allocator and signals. That state must be in place before Server::start, because threads
// begun there inherit it. The exit code is 2 for bad usage, 1 when a backup or the start fails,
// and 0 otherwise.
constexpr const char* kHelp =
    R"(Usage: yumbler-cloud --listen HOST:PORT --data DIR [--secret-file F] [--threads N]
                     [--store POSTGRESQL] [--store-deadline MS] [--trusted-proxy ADDR]...
                     [--tls-cert FILE --tls-key FILE] [--limit-WORK COUNT/SECONDS|off]...
                     [--verifier PATH] [--keep-boards DAYS] [connection limits]
       yumbler-cloud backup FILE --data DIR
       yumbler-cloud --version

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
  --store-deadline MS the longest a request waits for PostgreSQL (default 5000); past it
                      the request is answered 503
  --trusted-proxy ADDR  a load balancer in front: requests from ADDR are counted against the
                      client address it names last in X-Forwarded-For (repeatable)
  --tls-cert FILE     serve HTTPS with this certificate chain (PEM); TLS 1.2 and 1.3 only,
                      with forward-secret authenticated encryption
  --tls-key FILE      and this private key (PEM), which only its owner may read
  --metrics-token-file F  GET /metrics answers only "Authorization: Bearer TOKEN", the
                      contents of F (which only its owner may read; 16 bytes at least)
  --verifier PATH     the game's program (yumbler), which plays back the replay of every
                      score sent to /games/v1/scores before it is ranked; without it scores
                      are refused with 503
  --verifier-if-installed PATH  the same when PATH is a program; when it is not, the
                      server says so on standard error and runs without one
  --ticket-slack S    how much longer in game time than the real time from its ticket to its
                      upload a ranked game may be (default 5); more only for test rigs that
                      play headless games faster than real time
  --help              this text
  --version           the program's version

Limits:
  --max-connections N              open connections in all (default 10000); at the cap
                                   the address holding the most gives one up (an idle
                                   one first) to a newcomer from an address holding fewer
  --max-connections-per-address N  open connections from one address (default 128);
                                   one more is closed as soon as it comes; trusted
                                   proxies are not counted
  --whole-reads-per-address N      whole top-level nodes read and sent to one address
                                   at once (default 16); more wait their turn, 429
                                   after the request timeout
  --request-timeout S              a request must come whole within S seconds of its
                                   connection opening or of the previous answer (default 10)
  --idle-timeout S                 a connection silent for S seconds is closed (default 5)
  --min-send-rate BYTES            a client taking its answer slower than BYTES a second,
                                   over each idle timeout, is closed (default 4096)
  --limit-handshake COUNT/SECONDS  TLS handshakes begun per address (default 120/10); one
                                   more is closed before its handshake

Rate limits, per client address or per account: a burst of COUNT requests, then COUNT every
SECONDS; beyond that 429 with Retry-After. "off" lifts a limit.
  --limit-register COUNT/SECONDS        registrations per address (default 300/600)
  --limit-sign-in COUNT/SECONDS         authentications per address (default 600/60)
  --limit-sign-in-account COUNT/SECONDS authentications per player (default 30/600)
  --limit-redeem COUNT/SECONDS          auth-code sign-ins per address (default 600/60)
  --limit-refresh COUNT/SECONDS         token refreshes per address (default 600/60)
  --limit-refresh-account COUNT/SECONDS token refreshes per user (default 30/600)
  --limit-write COUNT/SECONDS           database writes per address (default 12000/60)
  --limit-write-account COUNT/SECONDS   database writes per user (default 600/60)
  --limit-tickets COUNT/SECONDS         ranked-game tickets per user (default 60/600)

Ranked boards (all time, today and this week, UTC):
  --keep-boards DAYS   the boards of finished days and weeks are kept DAYS days after they
                       end (default 30), for GET /games/v1/leaderboard?period=day&at=DAY

backup FILE --data DIR writes a consistent copy of the SQLite store in DIR (cloud.db) to FILE
(mode 0600), also while a server is running on it. To restore, stop the server, put the copy
in place of DIR/cloud.db (and remove DIR/cloud.db-wal and -shm) and start it again.

Prints "listening on URL" when it is ready, then one line per request on standard error
(method, path without its query, status, milliseconds, client address). GET /metrics
answers the server's counts in the Prometheus text format, GET /healthz 200 while its store
reads and takes writes (503 when not, saying which of them fail). GET / is the leaderboard as a web page, in English or Arabic. SIGTERM or SIGINT stops
accepting, gives the requests being answered 5 seconds, closes the rest and exits with 0.
)";

// The option of each rate limit and the field it sets.
struct LimitOption {
    const char* name;
    // A pointer to member, so the table can be constant while main applies it to its own options
    // with options.limits.*(limit->rate).
    cloud::Rate cloud::RateLimits::*rate;
};
// A rate listed here is accepted and parsed by main with no branch of its own; only the help text
// has to be extended by hand. The handshake rate is no member of RateLimits and so is handled
// separately in main.
constexpr LimitOption kLimitOptions[] = {
    {"--limit-register", &cloud::RateLimits::registerPerAddress},
    {"--limit-sign-in", &cloud::RateLimits::signInPerAddress},
    {"--limit-sign-in-account", &cloud::RateLimits::signInPerAccount},
    {"--limit-redeem", &cloud::RateLimits::redeemPerAddress},
    {"--limit-refresh", &cloud::RateLimits::refreshPerAddress},
    {"--limit-refresh-account", &cloud::RateLimits::refreshPerAccount},
    {"--limit-write", &cloud::RateLimits::writePerAddress},
    {"--limit-write-account", &cloud::RateLimits::writePerAccount},
    {"--limit-tickets", &cloud::RateLimits::ticketsPerAccount},
};

// Compares whole names, so --limit-write does not match --limit-write-account. The result points
// into the constant table and stays valid; null tells main that the argument is not one of these
// options.
const LimitOption* limitOption(const std::string& arg) {
    for (const LimitOption& o : kLimitOptions)
        if (arg == o.name) return &o;
    return nullptr;
}

// Each connection is a file descriptor: as many as the system allows this process.
void raiseFileLimit() {
    rlimit limit{};
    // Only the soft limit is raised, up to the hard one, which needs no privilege. When either
    // call fails the old limit stays and the start goes on.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
}

// A whole number of at least 1, or nothing.
std::optional<int> positive(const std::string& text) {
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // The first test catches text without a number, the second a tail, as in 10s. The upper bound
    // keeps the result within int and also refuses the clamped value that strtol returns on
    // overflow: 1000000 passes, 1000001 does not.
    if (end == text.c_str() || *end || n < 1 || n > 1'000'000) return std::nullopt;
    return int(n);
}

// Returns the exit code as well as printing, so that a caller can report and leave in one return
// statement.
int usage(const std::string& message) {
    std::fprintf(stderr, "yumbler-cloud: %s\n(yumbler-cloud --help lists the options)\n",
                 message.c_str());
    return 2;
}

// Splits at the last colon, since an IPv6 host has colons of its own: [::1]:8090 gives host ::1
// and port 8090. The options are written only after both parts have passed, so a refused text
// leaves them as they were.
bool parseListen(const std::string& text, cloud::ServerOptions& options) {
    const size_t colon = text.rfind(':');
    // A host must be named: :8090 has its colon at 0 and is refused.
    if (colon == std::string::npos || colon == 0) return false;
    std::string host = text.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    char* end = nullptr;
    const long port = std::strtol(text.c_str() + colon + 1, &end, 10);
    // With nothing after the colon strtol does not move end, so HOST: is refused rather than read
    // as port 0. An explicit 0 passes and asks for any free port.
    if (end == text.c_str() + colon + 1 || *end || port < 0 || port > 65535) return false;
    options.host = host;
    options.port = int(port);
    return true;
}

// yumbler-cloud backup FILE --data DIR
int backup(int argc, char** argv) {
    std::string file, data;
    // Starts at 2, past the program's name and the word backup. FILE and --data may come in either
    // order.
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // A --data at the very end fails this test, and its dash keeps it from being taken as the
        // file, so it ends in the usage message. So does a second file name.
        if (arg == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (file.empty() && !arg.starts_with("-")) {
            file = arg;
        } else {
            return usage("backup takes FILE --data DIR; not " + arg);
        }
    }
    if (file.empty() || data.empty()) return usage("backup needs FILE and --data DIR");
    const std::string db = data + "/cloud.db";
    std::string error;
    // A filled error doubles as the sign of failure: the copy is not tried then, and both kinds of
    // failure share the print below.
    if (::access(db.c_str(), R_OK) != 0) error = "no database at " + db;
    if (error.empty() && cloud::backupSqliteStore(db, file, error)) return 0;
    std::fprintf(stderr, "yumbler-cloud: %s\n", error.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The word counts only as the first argument, and is looked for before the option loop because
    // that loop would refuse it as an unknown option.
    if (argc > 1 && std::string(argv[1]) == "backup") return backup(argc, argv);
    cloud::ServerOptions options;
    // Set ahead of the loop, so that --threads can replace it.
    options.threads = 256;
    std::chrono::milliseconds deadline{5000};
    bool listen = false;
    // Held apart from options.verifier until every argument is read, so that --verifier wins
    // whichever of the two comes first.
    std::optional<std::string> defaultVerifier;  // --verifier-if-installed
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (arg == "--keep-boards") {
            // Steps over the value as it is read. A missing value gives nullopt, just as a bad one
            // does, so one message serves both.
            const std::optional<int> days = i + 1 < argc ? positive(argv[++i]) : std::nullopt;
            if (!days) return usage("--keep-boards needs a whole number of days above 0");
            options.boardKeepDays = *days;
            continue;
        }
        const LimitOption* limit = limitOption(arg);
        // The options that take a plain whole number, each with the field it fills. The map also
        // decides below which names are known, so a new entry needs no branch of its own.
        const std::map<std::string, int*> counts = {
            {"--threads", &options.threads},
            {"--max-connections", &options.maxConnections},
            {"--max-connections-per-address", &options.maxConnectionsPerAddress},
            {"--whole-reads-per-address", &options.wholeReadsPerAddress},
            {"--request-timeout", &options.requestSeconds},
            {"--idle-timeout", &options.idleSeconds},
            {"--ticket-slack", &options.ticketSlackSeconds},
            {"--min-send-rate", &options.minSendBytesPerSecond},
        };
        // the connection options beyond the counts
        if (arg == "--version") {
            std::printf("yumbler-cloud %s\n", YUMBLER_VERSION);
            return 0;
        }
        if (arg == "--limit-handshake") {
            // The bounds test must stand first: it keeps argv[++i] from being read when the option
            // is the last argument.
            if (i + 1 >= argc || !cloud::parseRate(argv[++i], options.handshakesPerAddress))
                return usage(arg + " needs COUNT/SECONDS (whole numbers above 0) or off");
            continue;
        }
        // This comes before the check for a value, so a mistyped option at the end is called
        // unknown rather than short of a value. A name added to this list needs a branch below
        // too, because what no branch takes is looked up in counts.
        if (arg != "--listen" && arg != "--data" && arg != "--secret-file" && arg != "--store" &&
            arg != "--store-deadline" && arg != "--trusted-proxy" && arg != "--tls-cert" &&
            arg != "--tls-key" && arg != "--verifier" && arg != "--metrics-token-file" &&
            arg != "--verifier-if-installed" && !limit && !counts.contains(arg)) {
            return usage("unknown option " + arg);
        }
        if (i + 1 >= argc) return usage(arg + " needs a value");
        const std::string value = argv[++i];
        if (limit) {
            // The rate is parsed straight into the member that the table entry points to.
            if (!cloud::parseRate(value, options.limits.*(limit->rate)))
                return usage(arg + " needs COUNT/SECONDS (whole numbers above 0) or off");
        } else if (arg == "--verifier") {
            // A path that cannot be executed ends the start here, while --verifier-if-installed is
            // only judged after the loop and leads to a warning.
            if (::access(value.c_str(), X_OK) != 0)
                return usage("--verifier needs the game's program; " + value + " is not one");
            options.verifier = value;
        } else if (arg == "--verifier-if-installed") {
            defaultVerifier = value;
        } else if (arg == "--trusted-proxy") {
            options.trustedProxies.push_back(value);
        } else if (arg == "--store-deadline") {
            const int ms = std::atoi(value.c_str());
            if (ms < 1) return usage("--store-deadline needs milliseconds above 0");
            deadline = std::chrono::milliseconds(ms);
        } else if (arg == "--listen") {
            if (!parseListen(value, options)) return usage("--listen needs HOST:PORT");
            listen = true;
        } else if (arg == "--data") {
            options.dataDir = value;
        } else if (arg == "--secret-file") {
            options.secretFile = value;
        } else if (arg == "--store") {
            // The connection string is copied, but the deadline is held by reference, so a
            // --store-deadline that follows --store still takes effect. The reference stays good
            // because deadline is declared in main before the server and outlives it.
            options.openStore = [conninfo = value, &deadline](std::string& error) {
                return cloud::openPostgresStore({.conninfo = conninfo, .deadline = deadline},
                                                error);
            };
        } else if (arg == "--tls-cert") {
            options.tlsCertFile = value;
        } else if (arg == "--tls-key") {
            options.tlsKeyFile = value;
        } else if (arg == "--metrics-token-file") {
            options.metricsTokenFile = value;
        } else {
            // Only the keys of counts can get this far, since other names were refused or taken by
            // a branch above; at() therefore finds its entry.
            const std::optional<int> n = positive(value);
            if (!n) return usage(arg + " needs a whole number above 0");
            *counts.at(arg) = *n;
        }
    }
    // Whatever depends on which options were given waits until here, so that their order on the
    // command line does not matter.
    if (!listen) return usage("--listen is required");
    if (options.dataDir.empty()) return usage("--data is required");
    // A key of its own on each server would make every other server refuse its tokens.
    if (options.openStore && options.secretFile.empty())
        return usage("--store needs --secret-file, the same on every server");

    // The two sides differ exactly when one file is given without the other; both or neither pass.
    if (options.tlsCertFile.empty() != options.tlsKeyFile.empty())
        return usage("--tls-cert and --tls-key go together");
    // the packaged server plays scores back with the game where the game is installed
    if (options.verifier.empty() && defaultVerifier) {
        // An empty path counts as no program. In that case options.verifier stays empty and the
        // start goes on, with the message below as the only sign.
        if (!defaultVerifier->empty() && ::access(defaultVerifier->c_str(), X_OK) == 0) {
            options.verifier = *defaultVerifier;
        } else {
            std::fprintf(stderr,
                         "yumbler-cloud: no game's program at \"%s\" to play back the replays of "
                         "scores (install the yumbler package, or name it with --verifier): "
                         "scores are refused with 503 and nothing is ranked\n",
                         defaultVerifier->c_str());
        }
    }
    // Done before the server starts, so the higher limit already holds when the first connections
    // come.
    raiseFileLimit();
    // Whole-node answers of megabytes come and go on many threads: kept out of the arenas, they
    // go back to the system when the last reader has them sent.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);

    // The signals are taken by sigwait below, never by a server thread.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must come before Server::start, as a new thread inherits the mask of the thread that creates
    // it. In a thread that did not block them, SIGTERM or SIGINT would take its default action and
    // end the process at once, without the orderly stop below.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    // Writing to a connection that the client has closed then fails with EPIPE instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGXFSZ, SIG_IGN);  // a write past a file size limit fails; the server goes on

    // Each line goes out in a single fprintf, which locks the stream for the call, so lines from
    // different threads do not run into each other.
    options.log = [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); };
    std::string error;
    // A null result is the sign of failure, and error then holds the reason to print.
    std::unique_ptr<cloud::Server> server = cloud::Server::start(options, error);
    if (!server) {
        std::fprintf(stderr, "yumbler-cloud: %s\n", error.c_str());
        return 1;
    }
    std::printf("listening on %s\n", server->url().c_str());
    // Standard output is buffered when it goes to a pipe or a file. Without the flush a program
    // waiting for this line would not see it while main sleeps in sigwait.
    std::fflush(stdout);

    // From here on this variable hides the function signal, so any further handler has to be set
    // above.
    int signal = 0;
    // Sleeps until one of the two signals comes. One sent while the server was still starting is
    // not lost: being blocked, it stays pending and is taken here at once.
    sigwait(&stopSignals, &signal);
    std::fprintf(stderr, "yumbler-cloud: stopping\n");
    // This is ordinary code on the main thread, not a signal handler, so stopping may lock, wait
    // and allocate.
    server->stop();
    return 0;
}
