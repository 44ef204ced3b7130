// The cloud's HTTP(S) server: a few event loops read and write every connection and enforce
// the limits on it; a pool of workers answers the requests.
#include "cloud/server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <set>
#include <thread>
#include <unordered_map>

#include "cloud/crypto.h"
#include "cloud/http_request.h"
#include "cloud/metrics.h"
#include "cloud/private_file.h"
#include "cloud/rate_limiter.h"
#include "cloud/router.h"
#include "cloud/signing_key.h"
#include "cloud/timed_store.h"
#include "cloud/worker_pool.h"

namespace cloud {
namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr auto kTick = std::chrono::milliseconds(50);
// After an answer that closes its connection, what the client still sends is read and dropped
// this long, so that the answer is not lost to a reset.
constexpr auto kLinger = std::chrono::seconds(2);
constexpr size_t kLingerBytes = 256 * 1024;
// Event loops, each with its own epoll and share of the connections: enough that a flood of
// connections refused at once does not delay the honest ones.
constexpr int kEventThreads = 4;
constexpr size_t kReadBytes = 16 * 1024;
// The suites of TLS 1.2 allowed: forward secret (ECDHE) and authenticated encryption only.
// TLS 1.3's own suites are all both.
constexpr const char* kTls12Ciphers = "ECDHE+AESGCM:ECDHE+CHACHA20:!aNULL";

// The path of a request for the log: never its query (it holds the ID token), control
// characters shown as '?', cut at 200 bytes.
std::string logPath(std::string_view target) {
    std::string path(target.substr(0, std::min(target.find('?'), size_t(200))));
    for (char& c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return path;
}

std::string addressText(const sockaddr* addr) {
    char text[INET6_ADDRSTRLEN] = "";
    if (addr->sa_family == AF_INET) {
        ::inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text,
                    sizeof text);
    } else if (addr->sa_family == AF_INET6) {
        ::inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text,
                    sizeof text);
    }
    std::string_view out = text;
    if (out.starts_with("::ffff:") && out.find('.') != out.npos) out.remove_prefix(7);
    return std::string(out);
}

const char* reasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 304:
            return "Not Modified";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 409:
            return "Conflict";
        case 411:
            return "Length Required";
        case 412:
            return "Precondition Failed";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 415:
            return "Unsupported Media Type";
        case 417:
            return "Expectation Failed";
        case 422:
            return "Unprocessable Content";
        case 429:
            return "Too Many Requests";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 501:
            return "Not Implemented";
        case 502:
            return "Bad Gateway";
        case 503:
            return "Service Unavailable";
        case 504:
            return "Gateway Timeout";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

// The Date header's value for now.
std::string httpDate() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[40];
    std::strftime(text, sizeof text, "%a, %d %b %Y %H:%M:%S GMT", &utc);
    return text;
}

// TLS records go through the socket as the plain bytes do: never with SIGPIPE for a client
// that has gone, which would end a program that embeds the server.
int socketOf(BIO* bio) {
    return int(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

BIO_METHOD* socketBio() {
    static BIO_METHOD* method = [] {
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "cloud socket");
        BIO_meth_set_write(m, [](BIO* bio, const char* data, int size) {
            BIO_clear_retry_flags(bio);
            const ssize_t n = ::send(socketOf(bio), data, size_t(size), MSG_NOSIGNAL);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) BIO_set_retry_write(bio);
            return int(n);
        });
        BIO_meth_set_read(m, [](BIO* bio, char* data, int size) {
            BIO_clear_retry_flags(bio);
            const ssize_t n = ::recv(socketOf(bio), data, size_t(size), 0);
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) BIO_set_retry_read(bio);
            return int(n);
        });
        BIO_meth_set_ctrl(m, [](BIO*, int command, long, void*) -> long {
            return command == BIO_CTRL_FLUSH ? 1 : 0;
        });
        BIO_meth_set_create(m, [](BIO* bio) {
            BIO_set_init(bio, 1);
            return 1;
        });
        return m;
    }();
    return method;
}

std::string errorBody(std::string_view reason) {
    return nlohmann::json{{"error", reason}}.dump();
}

class Loop;

// One request: what came in, then its answer.
struct Exchange {
    std::string method, target, body, authorization, forwardedFor, clientAddress;
    std::string acceptLanguage, acceptEncoding, ifNoneMatch;
    Steady::time_point start = Steady::now();
    Answer answer;
    Loop* loop = nullptr;  // of the connection it came on, and that connection's number
    std::uint64_t connection = 0;
    std::string turnKey;   // a whole-node read: the client address it takes its turn under
    bool hasTurn = false;  // counted among that address's whole-node reads under way
};

// A whole-node read waiting for its address's turn.
struct Waiting {
    std::shared_ptr<Exchange> exchange;
    Steady::time_point since;
};

// One client address's whole-node reads under way (being read or sent), and those that wait.
struct Turns {
    int going = 0;
    std::deque<Waiting> waiting;
};

// A connection as the caps see it, from any thread.
struct Slot {
    Slot(Loop* l, std::uint64_t i, int f, std::string a, bool t)
        : loop(l), id(i), fd(f), address(std::move(a)), key(addressKey(address)), trusted(t) {}
    Loop* loop;
    std::uint64_t id;
    int fd;  // its socket, read by its own loop alone
    std::string address;
    std::string key;  // what it counts under: an IPv6 address by its /64, as the rates count
    bool trusted;
    std::atomic<bool> idle{true};  // waiting for a request, none of whose bytes have come
    // Idle, and no byte of a request waiting in the socket for its loop to read.
    bool quiet() const {
        int waiting = 0;
        return idle.load() && ::ioctl(fd, FIONREAD, &waiting) == 0 && waiting == 0;
    }
    bool counted = true;           // still counted against the caps
};

// The largest body the request's method and path may carry (a replay, or 16 KiB of JSON).
size_t bodyCap(const HttpRequest& request) {
    const std::string_view target = request.target;
    return maxBodyBytes(request.method, target.substr(0, target.find('?')));
}

ScoreService scoreService(const ServerOptions& options) {
    const std::filesystem::path data(options.dataDir);
    return {.verifier = {.program = options.verifier, .workDir = (data / "verifying").string()},
            .keptFolder = (data / "replays").string(),
            .ticketSlackSeconds = options.ticketSlackSeconds,
            .log = options.log};
}

}  // namespace

namespace {

// One open connection, owned by the loop it was accepted on.
struct Connection {
    enum class Phase {
        Handshake,  // TLS only: the handshake is under way
        Reading,    // a request is awaited or coming
        Working,    // the request is with the workers
        Sending,    // its answer is going out
        Lingering,  // the last answer has gone; what still comes is dropped until the end
    };
    std::uint64_t id = 0;
    int fd = -1;
    SSL* tls = nullptr;
    std::shared_ptr<Slot> slot;
    Phase phase = Phase::Reading;
    std::string in;  // bytes not yet read into a request
    RequestReader reader;
    std::shared_ptr<Exchange> exchange;  // the request with the workers, or being answered
    std::string out;                     // the head of the answer, then perhaps an interim one
    Body body;                           // the answer's body (shared with other answers)
    size_t bodyBytes = 0;                // of `body` that go out (none for HEAD)
    size_t sent = 0;                     // of out + body
    bool closeAfter = false;
    bool peerDone = false;  // the client has sent its last byte
    std::uint32_t events = 0;
    Steady::time_point deadline;    // the request must have come whole by then
    Steady::time_point lastActive;  // a byte read or written
    Steady::time_point rateCheck;   // the start of the current window of a slow answer
    size_t sentAtCheck = 0;
    size_t lingered = 0;  // bytes read and dropped after the last answer
};

// One event loop: its epoll, its connections, and the mail other threads send it.
class Loop {
  public:
    Loop(Server::Impl& server, int listener);
    ~Loop();
    void start() {
        thread_ = std::thread([this] { run(); });
    }
    // Runs `job` on this loop's thread.
    void post(std::function<void()> job);
    void stop();
    // Called on this loop's thread.
    void answered(std::uint64_t id, const std::shared_ptr<Exchange>& exchange);
    void evict(std::uint64_t id);

  private:
    void run();
    void acceptAll();
    void adopt(int fd, const std::string& address);
    void event(Connection& c, std::uint32_t events);
    void handshake(Connection& c);
    bool receive(Connection& c);  // false: the connection has been closed
    void process(Connection& c);
    bool bodyAllowed(Connection& c);
    void dispatch(Connection& c);
    void refuse(Connection& c, int status, const std::string& reason);
    void respond(Connection& c, Answer answer, bool headOnly);
    void flush(Connection& c);
    void sentAll(Connection& c);
    void keepDeadlines(Steady::time_point now);
    void watch(Connection& c);
    void close(Connection& c);
    ssize_t readSome(Connection& c, char* buffer, size_t size);
    ssize_t writeSome(Connection& c, const char* data, size_t size);

    Server::Impl& server_;
    const int listener_;
    int epoll_ = -1;
    int wake_ = -1;
    std::thread thread_;
    std::mutex mailMutex_;
    std::vector<std::function<void()>> mail_;
    std::atomic<bool> stopping_{false};
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections_;
    std::uint64_t nextId_ = 1;
    Steady::time_point nextSweep_ = Steady::now();
};

}  // namespace

struct Server::Impl {
    ServerOptions options;
    Metrics metrics;
    std::unique_ptr<Store> store;
    std::unique_ptr<Router> router;
    std::unique_ptr<WorkerPool> workers;
    // Reads of a whole top-level node wait for one shared read of it, so they get workers of
    // their own: any number of them never keeps the small requests from a worker.
    std::unique_ptr<WorkerPool> wholeReaders;
    SSL_CTX* tls = nullptr;
    std::unique_ptr<RateLimiter> handshakes;
    std::string metricsToken;  // empty: /metrics is open
    int listener = -1;
    int port = 0;
    std::vector<std::unique_ptr<Loop>> loops;
    std::once_flag stopped;
    std::atomic<bool> closed{false};  // new connections are refused

    // The caps: every connection counted, and the untrusted ones by address, the addresses
    // ordered by how many they hold, so that at the global cap room is made from the largest.
    std::mutex capsMutex;
    int open = 0;
    std::unordered_map<std::string, std::vector<std::shared_ptr<Slot>>> byAddress;
    std::set<std::pair<size_t, std::string>> bySize;

    // Requests handed to the workers and not yet answered and sent; those not yet answered.
    std::mutex workMutex;
    std::condition_variable workDone;
    int working = 0;
    std::unordered_map<Exchange*, std::shared_ptr<Exchange>> pending;
    bool stopping = false;  // new requests are refused
    // Whole-node answers are megabytes each, sent at the reader's pace: one address gets
    // about `wholeReadsPerAddress` of them at once, and its further reads wait their turn.
    std::unordered_map<std::string, Turns> turns;

    std::thread keeper;
    std::mutex keeperMutex;
    std::condition_variable keeperWake;
    bool keeperStop = false;

    bool trusted(const std::string& address) const {
        const auto& proxies = options.trustedProxies;
        return std::find(proxies.begin(), proxies.end(), address) != proxies.end();
    }

    // --- connections -------------------------------------------------------------------------

    size_t heldBy(const std::string& key) const {
        const auto it = byAddress.find(key);
        return it == byAddress.end() ? 0 : it->second.size();
    }

    void count(const std::shared_ptr<Slot>& slot, int by) {
        if (slot->trusted) return;
        auto& held = byAddress[slot->key];
        bySize.erase({held.size(), slot->key});
        if (by > 0) {
            held.push_back(slot);
        } else {
            std::erase(held, slot);
        }
        if (held.empty()) {
            byAddress.erase(slot->key);
        } else {
            bySize.insert({held.size(), slot->key});
        }
    }

    // A new connection from `address` on `loop`: its slot when it may stay. At the global cap
    // the address holding the most connections gives one up (an idle one when it has one),
    // unless the newcomer's address would then hold as many.
    std::shared_ptr<Slot> admit(Loop* loop, std::uint64_t id, int fd, const std::string& address) {
        if (closed.load(std::memory_order_acquire)) return nullptr;
        const bool isTrusted = trusted(address);
        if (options.tlsCertFile.size() && !isTrusted && handshakes->take(addressKey(address))) {
            metrics.connectionRefused();
            return nullptr;
        }
        std::lock_guard lock(capsMutex);
        const size_t held = heldBy(addressKey(address));
        if (!isTrusted && held >= size_t(options.maxConnectionsPerAddress)) {
            metrics.connectionRefused();
            return nullptr;
        }
        if (open >= options.maxConnections && !makeRoom(isTrusted ? 0 : held + 1)) {
            metrics.connectionRefused();
            return nullptr;
        }
        auto slot = std::make_shared<Slot>(loop, id, fd, address, isTrusted);
        count(slot, +1);
        ++open;
        metrics.connectionOpened();
        return slot;
    }

    // Closes a connection of the address holding the most, if it holds more than `after`.
    bool makeRoom(size_t after) {
        if (bySize.empty() || bySize.rbegin()->first <= after) return false;
        const auto& held = byAddress[bySize.rbegin()->second];
        auto victim =
            std::find_if(held.begin(), held.end(), [](const auto& s) { return s->quiet(); });
        if (victim == held.end()) victim = held.begin();
        const std::shared_ptr<Slot> slot = *victim;
        release(slot);
        metrics.connectionEvicted();
        slot->loop->post([loop = slot->loop, id = slot->id] { loop->evict(id); });
        return true;
    }

    // Under capsMutex: the slot no longer counts.
    void release(const std::shared_ptr<Slot>& slot) {
        if (!slot->counted) return;
        slot->counted = false;
        count(slot, -1);
        --open;
        metrics.connectionClosed();
    }

    void closed_(const std::shared_ptr<Slot>& slot) {
        std::lock_guard lock(capsMutex);
        release(slot);
    }

    // --- requests ----------------------------------------------------------------------------

    void record(const Exchange& ex) {
        const std::string_view target = ex.target;
        const double seconds = std::chrono::duration<double>(Steady::now() - ex.start).count();
        metrics.request(Router::routeName(target.substr(0, target.find('?'))), ex.answer.status,
                        seconds);
        if (!options.log) return;
        // behind a trusted front, the client it names
        Request from;
        from.clientAddress = ex.clientAddress;
        from.forwardedFor = ex.forwardedFor;
        char line[400];
        std::snprintf(line, sizeof line, "%s %s %d %.1f ms %s", logPath(ex.method).c_str(),
                      logPath(target).c_str(), ex.answer.status, seconds * 1000,
                      logPath(clientAddress(from, options.trustedProxies)).c_str());
        options.log(line);
    }

    // Takes a whole request from its connection; its answer comes back through the loop.
    // False when the server is stopping and takes no more.
    bool submit(const std::shared_ptr<Exchange>& ex) {
        {
            std::lock_guard lock(workMutex);
            if (stopping) return false;
            ++working;
            pending.emplace(ex.get(), ex);
        }
        if (!readsWholeNode(*ex)) {
            workers->submit([this, ex] { work(ex); });
        } else if (takesTurnNow(ex)) {
            wholeReaders->submit([this, ex] { work(ex); });
        }
        return true;
    }

    // The request is done with: answered and sent, or its connection closed.
    void finished(const std::shared_ptr<Exchange>& ex) {
        {
            std::lock_guard lock(workMutex);
            pending.erase(ex.get());
            --working;
            workDone.notify_all();
        }
        if (ex->hasTurn) turnDone(ex->turnKey);
    }

    // The answer goes back to the connection unless the server gave up waiting for it.
    void work(const std::shared_ptr<Exchange>& ex) {
        const std::string_view target = ex->target;
        const size_t q = target.find('?');
        Answer answer =
            router->handle({.method = ex->method,
                            .path = target.substr(0, q),
                            .query = q == target.npos ? std::string_view() : target.substr(q + 1),
                            .body = ex->body,
                            .authorization = ex->authorization,
                            .clientAddress = ex->clientAddress,
                            .forwardedFor = ex->forwardedFor,
                            .acceptLanguage = ex->acceptLanguage,
                            .acceptEncoding = ex->acceptEncoding,
                            .ifNoneMatch = ex->ifNoneMatch});
        std::lock_guard lock(workMutex);
        // the store has failed to answer: the readers of that address waiting for their turn
        // are told so at once rather than wait a whole deadline more each
        if (answer.status == 503 && !ex->turnKey.empty()) shareFailure(ex->turnKey, answer);
        deliver(ex, std::move(answer));
    }

    // Under workMutex: sends `answer` to the connection of `ex`, unless it has been answered.
    void deliver(const std::shared_ptr<Exchange>& ex, Answer answer) {
        if (!pending.erase(ex.get())) return;
        ex->answer = std::move(answer);
        ex->loop->post([ex] { ex->loop->answered(ex->connection, ex); });
    }

    // Answers every read waiting under `key` with `answer`, under workMutex.
    void shareFailure(const std::string& key, const Answer& answer) {
        const auto it = turns.find(key);
        if (it == turns.end()) return;
        for (const Waiting& w : it->second.waiting) deliver(w.exchange, answer);
        it->second.waiting.clear();
    }

    // A whole-node read goes at once while its address has fewer than its share under way;
    // otherwise it waits for one of them to be sent.
    bool takesTurnNow(const std::shared_ptr<Exchange>& ex) {
        Request from;
        from.clientAddress = ex->clientAddress;
        from.forwardedFor = ex->forwardedFor;
        ex->turnKey = addressKey(clientAddress(from, options.trustedProxies));
        std::lock_guard lock(workMutex);
        Turns& turn = turns[ex->turnKey];
        if (turn.going < options.wholeReadsPerAddress) {
            ++turn.going;
            ex->hasTurn = true;
            return true;
        }
        turn.waiting.push_back({ex, Steady::now()});
        return false;
    }

    // A whole-node answer has been sent (or its connection closed): the next reader of that
    // address still waiting has its turn.
    void turnDone(const std::string& key) {
        std::lock_guard lock(workMutex);
        const auto it = turns.find(key);
        if (it == turns.end()) return;
        Turns& turn = it->second;
        --turn.going;
        while (turn.going < options.wholeReadsPerAddress && !turn.waiting.empty()) {
            Waiting next = std::move(turn.waiting.front());
            turn.waiting.pop_front();
            if (!pending.contains(next.exchange.get())) continue;  // its client has gone
            ++turn.going;
            next.exchange->hasTurn = true;
            wholeReaders->submit([this, ex = next.exchange] { work(ex); });
            break;
        }
        if (turn.going <= 0 && turn.waiting.empty()) turns.erase(it);
    }

    // Reads that have waited a whole request timeout for a turn are told to come back later;
    // those whose client has gone are let go.
    void sweepWaiting(Steady::time_point now) {
        static const Answer kWaitedTooLong = {
            429,
            R"({"error":"too many reads of whole nodes from this address at once"})",
            {{"Retry-After", "1"}}};
        const auto longest = std::chrono::seconds(options.requestSeconds);
        std::lock_guard lock(workMutex);
        for (auto it = turns.begin(); it != turns.end();) {
            std::erase_if(it->second.waiting, [&](const Waiting& w) {
                if (!pending.contains(w.exchange.get())) return true;
                if (now - w.since < longest) return false;
                metrics.rateLimited("whole-read");
                deliver(w.exchange, kWaitedTooLong);
                return true;
            });
            it = it->second.going <= 0 && it->second.waiting.empty() ? turns.erase(it) : ++it;
        }
    }

    void keepTurns() {
        std::unique_lock lock(keeperMutex);
        while (!keeperWake.wait_for(lock, kTick, [this] { return keeperStop; })) {
            sweepWaiting(Steady::now());
        }
    }

    // GET /{top}.json without shallow: perhaps megabytes, read once for many.
    static bool readsWholeNode(const Exchange& ex) {
        if (ex.method != "GET" && ex.method != "HEAD") return false;
        const std::string_view target = ex.target;
        const std::string_view path = target.substr(0, target.find('?'));
        return path.ends_with(".json") && path.find('/', 1) == path.npos &&
               target.find("shallow=") == target.npos;
    }

    // --- the listener ------------------------------------------------------------------------

    bool listen(std::string& error) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(options.port);
        const std::string where = "cannot listen on " + options.host + ":" + service;
        if (::getaddrinfo(options.host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
            error = where + ": unknown address";
            return false;
        }
        listener = ::socket(found->ai_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // a port of its own, taken again at once after a restart; never for any free port,
        // where the system may then give one that another socket shares and listen fails
        const int on = 1;
        if (listener >= 0 && options.port != 0) {
            ::setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        }
        const bool bound = listener >= 0 &&
                           ::bind(listener, found->ai_addr, found->ai_addrlen) == 0 &&
                           ::listen(listener, SOMAXCONN) == 0;
        ::freeaddrinfo(found);
        if (!bound) {
            error = where + ": " + std::strerror(errno);
            return false;
        }
        sockaddr_storage bound_{};
        socklen_t size = sizeof bound_;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&bound_), &size);
        port =
            ntohs(bound_.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound_)->sin6_port
                                               : reinterpret_cast<sockaddr_in*>(&bound_)->sin_port);
        for (int i = 0; i < kEventThreads; ++i)
            loops.push_back(std::make_unique<Loop>(*this, listener));
        for (auto& loop : loops) loop->start();
        keeper = std::thread([this] { keepTurns(); });
        return true;
    }

    bool loadTls(std::string& error) {
        if (options.tlsCertFile.empty() && options.tlsKeyFile.empty()) return true;
        if (options.tlsCertFile.empty() || options.tlsKeyFile.empty()) {
            error = "HTTPS needs both a certificate and a key";
            return false;
        }
        if (!checkPrivateFile(options.tlsKeyFile, error)) return false;
        tls = SSL_CTX_new(TLS_server_method());
        if (!tls || !SSL_CTX_set_min_proto_version(tls, TLS1_2_VERSION) ||
            !SSL_CTX_set_cipher_list(tls, kTls12Ciphers)) {
            error = "cannot set up TLS";
            return false;
        }
        SSL_CTX_set_options(
            tls, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
        SSL_CTX_set_mode(tls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER |
                                  SSL_MODE_RELEASE_BUFFERS);
        if (SSL_CTX_use_certificate_chain_file(tls, options.tlsCertFile.c_str()) != 1) {
            error = "cannot read the certificate " + options.tlsCertFile;
            return false;
        }
        if (SSL_CTX_use_PrivateKey_file(tls, options.tlsKeyFile.c_str(), SSL_FILETYPE_PEM) != 1 ||
            SSL_CTX_check_private_key(tls) != 1) {
            error = "cannot read the key " + options.tlsKeyFile +
                    " (or it does not fit the certificate)";
            return false;
        }
        ERR_clear_error();
        handshakes =
            std::make_unique<RateLimiter>(options.handshakesPerAddress, 50'000,
                                          options.clock ? options.clock : Clock(systemSeconds));
        return true;
    }

    bool loadMetricsToken(std::string& error) {
        if (options.metricsTokenFile.empty()) return true;
        if (!checkPrivateFile(options.metricsTokenFile, error)) return false;
        std::ifstream in(options.metricsTokenFile, std::ios::binary);
        std::getline(in, metricsToken, '\0');
        if (metricsToken.ends_with('\n')) metricsToken.pop_back();
        if (!in.eof() || metricsToken.size() < 16) {
            error = "the metrics token in " + options.metricsTokenFile +
                    " cannot be read or is shorter than 16 bytes";
            return false;
        }
        return true;
    }

    void shutdown() {
        if (loops.empty()) return;
        closed.store(true, std::memory_order_release);
        {
            std::unique_lock lock(workMutex);
            stopping = true;
            workDone.wait_for(lock, kStopGrace, [this] { return working == 0; });
            // what the workers have not answered by now is answered for them
            static const Answer kStopping = {503, R"({"error":"the server is stopping"})"};
            std::vector<std::shared_ptr<Exchange>> left;
            for (auto& [raw, ex] : pending) left.push_back(ex);
            for (auto& ex : left) deliver(ex, kStopping);
            turns.clear();
        }
        for (auto& loop : loops) loop->stop();
        {
            std::lock_guard lock(keeperMutex);
            keeperStop = true;
        }
        keeperWake.notify_all();
        keeper.join();
        workers.reset();  // what a worker still holds finishes; its answer goes nowhere
        wholeReaders.reset();
        loops.clear();
        router.reset();
        store.reset();  // the last queued writes are committed
    }

    ~Impl() {
        if (listener >= 0) ::close(listener);
        if (tls) SSL_CTX_free(tls);
    }
};

namespace {

Loop::Loop(Server::Impl& server, int listener) : server_(server), listener_(listener) {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    wake_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    epoll_event e{};
    e.events = EPOLLIN | EPOLLEXCLUSIVE;
    e.data.u64 = 0;  // the listener
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listener_, &e);
    e.events = EPOLLIN;
    e.data.u64 = ~std::uint64_t(0);  // the mail
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, wake_, &e);
}

Loop::~Loop() {
    stop();
    ::close(epoll_);
    ::close(wake_);
}

void Loop::post(std::function<void()> job) {
    {
        std::lock_guard lock(mailMutex_);
        mail_.push_back(std::move(job));
    }
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_, &one, sizeof one);
}

void Loop::stop() {
    if (!thread_.joinable()) return;
    stopping_ = true;
    post([] {});
    thread_.join();
}

void Loop::run() {
    epoll_event events[256];
    while (!stopping_) {
        const int n = ::epoll_wait(epoll_, events, 256, int(kTick.count()));
        for (int i = 0; i < n; ++i) {
            const std::uint64_t key = events[i].data.u64;
            if (key == 0) {
                acceptAll();
            } else if (key == ~std::uint64_t(0)) {
                std::uint64_t count;
                [[maybe_unused]] const ssize_t r = ::read(wake_, &count, sizeof count);
            } else if (const auto it = connections_.find(key); it != connections_.end()) {
                event(*it->second, events[i].events);
            }
        }
        std::vector<std::function<void()>> mail;
        {
            std::lock_guard lock(mailMutex_);
            mail.swap(mail_);
        }
        for (auto& job : mail) job();
        const Steady::time_point now = Steady::now();
        if (now >= nextSweep_) {
            keepDeadlines(now);
            nextSweep_ = now + kTick;
        }
    }
    // stopping: the answers given last go out as far as the sockets take them at once
    std::vector<std::function<void()>> mail;
    {
        std::lock_guard lock(mailMutex_);
        mail.swap(mail_);
    }
    for (auto& job : mail) job();
    while (!connections_.empty()) close(*connections_.begin()->second);
}

void Loop::acceptAll() {
    for (int i = 0; i < 64; ++i) {
        sockaddr_storage addr{};
        socklen_t size = sizeof addr;
        const int fd = ::accept4(listener_, reinterpret_cast<sockaddr*>(&addr), &size,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        adopt(fd, addressText(reinterpret_cast<sockaddr*>(&addr)));
    }
}

void Loop::adopt(int fd, const std::string& address) {
    const std::uint64_t id = nextId_++;
    std::shared_ptr<Slot> slot = server_.admit(this, id, fd, address);
    if (!slot) {
        ::close(fd);  // over a cap: closed before it costs anything more
        return;
    }
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    auto c = std::make_unique<Connection>();
    c->id = id;
    c->fd = fd;
    c->slot = std::move(slot);
    c->reader = RequestReader({.headBytes = server_.options.maxHeaderBytes,
                               .headerLines = server_.options.maxHeaderLines});
    const Steady::time_point now = Steady::now();
    c->lastActive = now;
    c->deadline = now + std::chrono::seconds(server_.options.requestSeconds);
    if (server_.tls) {
        c->tls = SSL_new(server_.tls);
        BIO* bio = BIO_new(socketBio());
        BIO_set_data(bio, reinterpret_cast<void*>(std::intptr_t(fd)));
        SSL_set_bio(c->tls, bio, bio);
        SSL_set_accept_state(c->tls);
        c->phase = Connection::Phase::Handshake;
    }
    Connection& added = *connections_.emplace(id, std::move(c)).first->second;
    epoll_event e{};
    e.events = EPOLLIN | EPOLLRDHUP;
    e.data.u64 = id;
    added.events = e.events;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
}

// What the connection waits for, as its phase has it.
void Loop::watch(Connection& c) {
    std::uint32_t wanted = 0;
    switch (c.phase) {
        case Connection::Phase::Handshake:
            wanted = EPOLLIN | EPOLLRDHUP;
            break;
        case Connection::Phase::Reading:
        case Connection::Phase::Lingering:
            wanted = c.peerDone ? 0u : std::uint32_t(EPOLLIN | EPOLLRDHUP);
            break;
        case Connection::Phase::Working:
            wanted = c.peerDone ? 0u : std::uint32_t(EPOLLRDHUP);
            break;
        case Connection::Phase::Sending:
            wanted = EPOLLOUT;
            break;
    }
    if (c.tls && c.phase == Connection::Phase::Handshake && SSL_want_write(c.tls))
        wanted |= EPOLLOUT;
    if (wanted == c.events) return;
    epoll_event e{};
    e.events = wanted;
    e.data.u64 = c.id;
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &e);
    c.events = wanted;
}

void Loop::event(Connection& c, std::uint32_t events) {
    if (events & EPOLLERR) return close(c);
    switch (c.phase) {
        case Connection::Phase::Handshake:
            return handshake(c);
        case Connection::Phase::Reading:
            if (receive(c)) process(c);
            return;
        case Connection::Phase::Working:
            // the client has closed while its request is worked on: a read still waiting for
            // its turn is let go; otherwise the answer goes as far as the socket takes it
            if (events & EPOLLHUP) return close(c);
            if (events & EPOLLRDHUP) {
                if (!c.exchange->hasTurn && server_.readsWholeNode(*c.exchange)) return close(c);
                c.peerDone = true;
                watch(c);
            }
            return;
        case Connection::Phase::Sending:
            if (events & EPOLLHUP) return close(c);
            return flush(c);
        case Connection::Phase::Lingering: {
            // a client that goes on sending gets no more than a few buffers' worth read
            char drop[kReadBytes];
            for (int reads = 0; reads < 4; ++reads) {
                const ssize_t n = readSome(c, drop, sizeof drop);
                if (n < 0 && errno == EAGAIN) return;
                if (n <= 0) return close(c);
                c.lingered += size_t(n);
            }
            if (c.lingered > kLingerBytes) close(c);
            return;
        }
    }
}

void Loop::handshake(Connection& c) {
    const int done = SSL_do_handshake(c.tls);
    if (done == 1) {
        c.phase = Connection::Phase::Reading;
        c.lastActive = Steady::now();
        watch(c);
        if (receive(c)) process(c);
        return;
    }
    const int why = SSL_get_error(c.tls, done);
    if (why != SSL_ERROR_WANT_READ && why != SSL_ERROR_WANT_WRITE) return close(c);
    watch(c);
}

ssize_t Loop::readSome(Connection& c, char* buffer, size_t size) {
    if (!c.tls) return ::recv(c.fd, buffer, size, 0);
    const int n = SSL_read(c.tls, buffer, int(size));
    if (n > 0) return n;
    const int why = SSL_get_error(c.tls, n);
    if (why == SSL_ERROR_WANT_READ || why == SSL_ERROR_WANT_WRITE) {
        errno = EAGAIN;
        return -1;
    }
    if (why == SSL_ERROR_ZERO_RETURN) return 0;
    errno = EPROTO;
    return -1;
}

ssize_t Loop::writeSome(Connection& c, const char* data, size_t size) {
    if (!c.tls) return ::send(c.fd, data, size, MSG_NOSIGNAL);
    const int n = SSL_write(c.tls, data, int(std::min(size, size_t(64 * 1024))));
    if (n > 0) return n;
    const int why = SSL_get_error(c.tls, n);
    errno = why == SSL_ERROR_WANT_WRITE || why == SSL_ERROR_WANT_READ ? EAGAIN : EPIPE;
    return -1;
}

// Reads what has come, up to a buffer's worth beyond the request under way.
bool Loop::receive(Connection& c) {
    char buffer[kReadBytes];
    while (c.in.size() < server_.options.maxHeaderBytes + kReadBytes) {
        const ssize_t n = readSome(c, buffer, sizeof buffer);
        if (n > 0) {
            c.in.append(buffer, size_t(n));
            c.lastActive = Steady::now();
            c.slot->idle = false;
            continue;
        }
        if (n < 0 && errno == EAGAIN) break;
        // the client has closed (or failed): a request it left unfinished is not answered
        if (n < 0 || c.in.empty()) {
            close(c);
            return false;
        }
        c.peerDone = true;
        break;
    }
    return true;
}

// Reads requests from what has come, until one goes to the workers or more is needed.
void Loop::process(Connection& c) {
    while (c.phase == Connection::Phase::Reading) {
        size_t taken = 0;
        const RequestReader::Step step = c.reader.read(c.in, taken);
        c.in.erase(0, taken);
        switch (step) {
            case RequestReader::Step::Head:
                if (!bodyAllowed(c)) return;
                break;
            case RequestReader::Step::Whole:
                return dispatch(c);
            case RequestReader::Step::Refused:
                return refuse(c, c.reader.status(), c.reader.reason());
            case RequestReader::Step::More:
                // what TLS has decrypted already is read now: no socket event tells of it
                if (c.tls && SSL_pending(c.tls) > 0) {
                    if (!receive(c)) return;
                    break;
                }
                // a request the client will never finish is not answered
                if (c.peerDone) return close(c);
                return watch(c);
        }
    }
}

// The head of a request is whole: its body is read if it may have one. False when refused.
bool Loop::bodyAllowed(Connection& c) {
    HttpRequest& r = c.reader.request();
    const bool bodied = r.method == "PUT" || r.method == "POST" || r.method == "PATCH";
    if (bodied && !r.hasBody) {
        refuse(c, 411, "a body needs a Content-Length");
        return false;
    }
    c.reader.allowBody(bodyCap(r));
    // a client that waits to be told to send its body is told, unless it is refused already
    if (r.expectsContinue && r.hasBody && c.reader.status() == 0) {
        static const std::string kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
        writeSome(c, kContinue.data(), kContinue.size());
    }
    return true;
}

void Loop::refuse(Connection& c, int status, const std::string& reason) {
    HttpRequest& r = c.reader.request();
    auto ex = std::make_shared<Exchange>();
    ex->method = r.method.empty() ? "-" : r.method;
    ex->target = r.target.empty() ? "-" : r.target;
    ex->clientAddress = c.slot->address;
    c.exchange = ex;
    c.closeAfter = true;
    respond(c, {status, errorBody(reason)}, false);
}

void Loop::dispatch(Connection& c) {
    HttpRequest& r = c.reader.request();
    auto ex = std::make_shared<Exchange>();
    ex->method = std::move(r.method);
    ex->target = std::move(r.target);
    ex->body = std::move(r.body);
    ex->clientAddress = c.slot->address;
    for (const auto& [name, value] : r.headers) {
        if (name == "authorization" && ex->authorization.empty()) ex->authorization = value;
        if (name == "x-forwarded-for") {
            ex->forwardedFor += (ex->forwardedFor.empty() ? "" : ", ") + value;
        }
        if (name == "accept-language") ex->acceptLanguage = value;
        if (name == "accept-encoding") ex->acceptEncoding = value;
        if (name == "if-none-match") ex->ifNoneMatch = value;
    }
    c.closeAfter = !r.keepAlive;
    c.exchange = ex;
    c.phase = Connection::Phase::Working;
    const std::string& token = server_.metricsToken;
    if (!token.empty() &&
        std::string_view(ex->target).substr(0, ex->target.find('?')) == "/metrics" &&
        !sameSecret(ex->authorization, "Bearer " + token)) {
        return respond(c,
                       {401,
                        R"({"error":"the metrics need their token"})",
                        {{"WWW-Authenticate", R"(Bearer realm="yumbler metrics")"}}},
                       false);
    }
    // from here the workers have it, and the connection hears back through this loop
    ex->loop = this;
    ex->connection = c.id;
    if (!server_.submit(ex)) {
        ex->loop = nullptr;
        c.closeAfter = true;
        return respond(c, {503, R"({"error":"the server is stopping"})"}, false);
    }
    watch(c);
}

void Loop::answered(std::uint64_t id, const std::shared_ptr<Exchange>& ex) {
    const auto it = connections_.find(id);
    if (it == connections_.end() || it->second->exchange != ex) return;
    Connection& c = *it->second;
    respond(c, std::move(ex->answer), ex->method == "HEAD");
    // the worker's answer is counted as finished once it is sent
}

void Loop::respond(Connection& c, Answer answer, bool headOnly) {
    Exchange& ex = *c.exchange;
    c.body =
        answer.shared ? answer.shared : std::make_shared<const std::string>(std::move(answer.body));
    const bool bodiless = answer.status == 204 || answer.status == 304;
    c.bodyBytes = headOnly || bodiless ? 0 : c.body->size();
    std::string& out = c.out;
    out.clear();
    out += "HTTP/1.1 " + std::to_string(answer.status) + " " + reasonPhrase(answer.status) +
           "\r\nDate: " + httpDate() + "\r\n";
    bool typed = false;
    for (const auto& [name, value] : answer.headers) {
        typed = typed || name == "Content-Type";
        out += name + ": " + value + "\r\n";
    }
    if (!typed && !bodiless) out += "Content-Type: application/json; charset=utf-8\r\n";
    if (!bodiless) out += "Content-Length: " + std::to_string(c.body->size()) + "\r\n";
    if (c.closeAfter || server_.closed.load(std::memory_order_relaxed)) {
        c.closeAfter = true;
        out += "Connection: close\r\n";
    }
    out += "\r\n";
    c.sent = 0;
    c.phase = Connection::Phase::Sending;
    const Steady::time_point now = Steady::now();
    c.rateCheck = now;
    c.sentAtCheck = 0;
    c.lastActive = now;
    ex.answer.status = answer.status;
    server_.record(ex);
    flush(c);
}

void Loop::flush(Connection& c) {
    const size_t total = c.out.size() + c.bodyBytes;
    while (c.sent < total) {
        ssize_t n;
        if (!c.tls && c.sent < c.out.size()) {
            iovec parts[2] = {{c.out.data() + c.sent, c.out.size() - c.sent},
                              {const_cast<char*>(c.body->data()), c.bodyBytes}};
            msghdr message{};
            message.msg_iov = parts;
            message.msg_iovlen = c.bodyBytes ? 2 : 1;
            n = ::sendmsg(c.fd, &message, MSG_NOSIGNAL);
        } else if (c.sent < c.out.size()) {
            n = writeSome(c, c.out.data() + c.sent, c.out.size() - c.sent);
        } else {
            const size_t at = c.sent - c.out.size();
            n = writeSome(c, c.body->data() + at, c.bodyBytes - at);
        }
        if (n < 0 && errno == EAGAIN) break;
        if (n <= 0) return close(c);
        c.sent += size_t(n);
        c.lastActive = Steady::now();
    }
    if (c.sent < total) return watch(c);
    sentAll(c);
}

// The answer has gone: the connection waits for the next request, or closes.
void Loop::sentAll(Connection& c) {
    if (c.exchange && c.exchange->loop) server_.finished(c.exchange);
    c.exchange.reset();
    c.body.reset();
    c.out.clear();
    if (c.closeAfter || c.peerDone) {
        c.phase = Connection::Phase::Lingering;
        c.deadline = Steady::now() + kLinger;
        if (c.tls) SSL_shutdown(c.tls);
        ::shutdown(c.fd, SHUT_WR);
        if (c.peerDone) return close(c);
        return watch(c);
    }
    c.reader.reset();
    c.phase = Connection::Phase::Reading;
    const Steady::time_point now = Steady::now();
    c.lastActive = now;
    c.deadline = now + std::chrono::seconds(server_.options.requestSeconds);
    c.slot->idle = c.in.empty();
    if (c.in.size() < kReadBytes) c.in.shrink_to_fit();
    process(c);
}

void Loop::keepDeadlines(Steady::time_point now) {
    const ServerOptions& o = server_.options;
    const auto idle = std::chrono::seconds(o.idleSeconds);
    std::vector<Connection*> late;
    for (auto& [id, c] : connections_) {
        switch (c->phase) {
            case Connection::Phase::Handshake:
            case Connection::Phase::Lingering:
                if (now >= c->deadline || now - c->lastActive >= idle) late.push_back(c.get());
                break;
            case Connection::Phase::Reading:
                if (now >= c->deadline || now - c->lastActive >= idle) late.push_back(c.get());
                break;
            case Connection::Phase::Working:
                break;
            case Connection::Phase::Sending:
                // a reader slower than the least rate (after the first window), or one that
                // takes nothing for the idle timeout, is closed
                if (now - c->lastActive >= idle) {
                    late.push_back(c.get());
                } else if (now - c->rateCheck >= idle) {
                    const double seconds =
                        std::chrono::duration<double>(now - c->rateCheck).count();
                    if (double(c->sent - c->sentAtCheck) < seconds * o.minSendBytesPerSecond) {
                        late.push_back(c.get());
                    } else {
                        c->rateCheck = now;
                        c->sentAtCheck = c->sent;
                    }
                }
                break;
        }
    }
    for (Connection* c : late) {
        // a request begun and not whole in time is told so; an idle connection just closes
        if (c->phase == Connection::Phase::Reading && !c->slot->idle) {
            c->closeAfter = true;
            c->reader.request().keepAlive = false;
            refuse(*c, 408, "the request came too slowly");
        } else if (c->phase == Connection::Phase::Sending) {
            // what the system still holds of the answer is dropped with it, not left to
            // trickle out to the reader that was too slow for it
            const linger drop{1, 0};
            ::setsockopt(c->fd, SOL_SOCKET, SO_LINGER, &drop, sizeof drop);
            close(*c);
        } else {
            close(*c);
        }
    }
}

void Loop::evict(std::uint64_t id) {
    if (const auto it = connections_.find(id); it != connections_.end()) close(*it->second);
}

void Loop::close(Connection& c) {
    if (c.exchange && c.exchange->loop && c.phase != Connection::Phase::Reading) {
        server_.finished(c.exchange);
    }
    server_.closed_(c.slot);
    if (c.tls) SSL_free(c.tls);
    ::close(c.fd);
    connections_.erase(c.id);
}

}  // namespace

std::unique_ptr<Server> Server::start(const ServerOptions& options, std::string& error) {
    if (!makePrivateDir(options.dataDir, error)) return nullptr;
    const std::optional<std::string> key =
        loadSigningKey(options.dataDir, options.secretFile, error);
    if (!key) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->options = options;
    if (!impl->loadTls(error) || !impl->loadMetricsToken(error)) return nullptr;
    std::unique_ptr<Store> store =
        options.openStore
            ? options.openStore(error)
            : openSqliteStore(
                  {.file = (std::filesystem::path(options.dataDir) / "cloud.db").string()}, error);
    if (!store) return nullptr;
    impl->store = timedStore(std::move(store), impl->metrics);
    // Only this server writes to its own SQLite file, so a whole-node answer stays true until
    // it writes under that node; a shared store's other servers write unseen.
    const ReadSharing sharing = options.openStore ? ReadSharing::InFlight : ReadSharing::UntilWrite;
    // built member by member: GCC 12 at -O3 takes the nested aggregates of a designated
    // initializer here for uninitialized
    RouterOptions routing;
    routing.sharing = sharing;
    routing.metrics = &impl->metrics;
    routing.limits = options.limits;
    routing.trustedProxies = options.trustedProxies;
    routing.scores = scoreService(options);
    routing.boardKeepDays = options.boardKeepDays;
    impl->router = std::make_unique<Router>(*impl->store, *key,
                                            options.clock ? options.clock : Clock(systemSeconds),
                                            std::move(routing));
    impl->workers = std::make_unique<WorkerPool>(options.threads);
    impl->wholeReaders = std::make_unique<WorkerPool>(std::max(2, options.threads / 4));
    if (!impl->listen(error)) return nullptr;
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

int Server::port() const {
    return impl_->port;
}

std::string Server::url() const {
    const std::string& host = impl_->options.host;
    const bool v6 = host.find(':') != std::string::npos;
    const std::string scheme = impl_->options.tlsCertFile.empty() ? "http://" : "https://";
    return scheme + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(impl_->port) + "/";
}

void Server::stop() {
    std::call_once(impl_->stopped, [this] { impl_->shutdown(); });
}

Server::~Server() {
    stop();
}

}  // namespace cloud
