// The cloud's HTTP(S) server: one event-driven thread reads and writes every connection and
// enforces the limits on it; a pool of workers answers the requests.
#include "cloud/server.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "cloud/metrics.h"
#include "cloud/private_file.h"
#include "cloud/router.h"
#include "cloud/signing_key.h"
#include "cloud/timed_store.h"
#include "cloud/worker_pool.h"

namespace cloud {
namespace {

using Steady = std::chrono::steady_clock;
constexpr auto kStopGrace = std::chrono::seconds(5);
constexpr auto kDeadlineTick = std::chrono::milliseconds(50);
// Event loops, each with its own epoll and share of the connections: enough that a flood of
// connections refused at once does not delay the honest ones.
constexpr int kEventThreads = 4;
constexpr size_t kMaxTargetBytes = 8 * 1024;  // a path and query; the game's are far shorter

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

std::optional<std::string> readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// One request: what came in, then its answer.
struct Exchange {
    std::string target;  // as sent: the path and query still percent-encoded
    std::string method, body, authorization, forwardedFor, clientAddress;
    std::string acceptLanguage, acceptEncoding, ifNoneMatch;
    Steady::time_point start = Steady::now();
    bool started = false;
    bool dispatched = false;
    int refusal = 0;  // a status the request is refused with before it reaches the router
    std::string refusalText;
    Answer answer;
    bool answered = false;  // set by the worker before it resumes the connection
    std::string turnKey;    // a whole-node read: the client address it takes its turn under
    bool hasTurn = false;   // counted among that address's whole-node reads under way
};

struct ExchangeHolder {
    std::shared_ptr<Exchange> exchange = std::make_shared<Exchange>();
};

// A whole-node read waiting for its address's turn, its connection suspended meanwhile.
struct Waiting {
    MHD_Connection* connection;
    MHD_socket fd;
    std::shared_ptr<Exchange> exchange;
    Steady::time_point since;
};

// One client address's whole-node reads under way (being read or sent), and those that wait.
struct Turns {
    int going = 0;
    std::deque<Waiting> waiting;
};

// One open connection, as the deadline keeper sees it.
struct Peer {
    MHD_socket fd = MHD_INVALID_SOCKET;
    std::string address;
    bool admitted = true;   // counted as open (not refused over a cap)
    bool receiving = true;  // waiting for a request to come whole
    Steady::time_point deadline;
};

void freeBody(void* body) {
    delete static_cast<Body*>(body);
}

// The largest body the request's method and path may carry (a replay, or 16 KiB of JSON).
size_t bodyCap(const Exchange& ex) {
    const std::string_view target = ex.target;
    return maxBodyBytes(ex.method, target.substr(0, target.find('?')));
}

std::string tooLarge(size_t cap) {
    return cap >= 1024 * 1024 ? "the body is over " + std::to_string(cap / (1024 * 1024)) + " MiB"
                              : "the body is over " + std::to_string(cap / 1024) + " KiB";
}

ScoreService scoreService(const ServerOptions& options) {
    const std::filesystem::path data(options.dataDir);
    return {.verifier = {.program = options.verifier, .workDir = (data / "verifying").string()},
            .keptFolder = (data / "replays").string(),
            .log = options.log};
}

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
    MHD_Daemon* daemon = nullptr;
    std::string tlsCert, tlsKey;
    int port = 0;
    std::once_flag stopped;

    std::mutex peersMutex;
    std::unordered_map<MHD_Connection*, Peer> peers;
    std::unordered_map<std::string, int> perAddress;
    int open = 0;

    // Requests handed to the workers and not yet answered and sent; those not yet answered.
    std::mutex workMutex;
    std::condition_variable workDone;
    int working = 0;
    std::unordered_map<Exchange*, MHD_Connection*> pending;
    bool stopping = false;            // new requests are refused
    std::atomic<bool> closed{false};  // new connections are refused
    // Whole-node answers are megabytes each, sent at the reader's pace: one address gets
    // about `wholeReadsPerAddress` of them at once, and its further reads wait their turn.
    std::unordered_map<std::string, Turns> turns;

    std::thread deadlineKeeper;
    std::mutex keeperMutex;
    std::condition_variable keeperWake;
    bool keeperStop = false;

    bool trusted(const std::string& address) const {
        const auto& proxies = options.trustedProxies;
        return std::find(proxies.begin(), proxies.end(), address) != proxies.end();
    }

    // --- connections -------------------------------------------------------------------------

    bool full(const std::string& address) {
        if (open >= options.maxConnections) return true;
        if (trusted(address)) return false;
        const auto it = perAddress.find(address);
        return it != perAddress.end() && it->second >= options.maxConnectionsPerAddress;
    }

    // A first look, before the connection costs anything; the count that decides is taken
    // when it starts, since the event loops accept side by side.
    MHD_Result accept(const sockaddr* addr) {
        if (closed.load(std::memory_order_acquire)) return MHD_NO;  // stopping: nobody new
        const std::string address = addressText(addr);
        std::lock_guard lock(peersMutex);
        if (!full(address)) return MHD_YES;
        metrics.connectionRefused();
        return MHD_NO;
    }

    void connectionEvent(MHD_Connection* connection, MHD_ConnectionNotificationCode code) {
        std::lock_guard lock(peersMutex);
        if (code == MHD_CONNECTION_NOTIFY_STARTED) {
            Peer peer;
            peer.fd =
                MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
            peer.address =
                addressText(MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS)
                                ->client_addr);
            peer.deadline = Steady::now() + std::chrono::seconds(options.requestSeconds);
            if (full(peer.address)) {
                // over a cap after all: shut at once, so that the event loop closes it
                peer.admitted = peer.receiving = false;
                ::shutdown(peer.fd, SHUT_RDWR);
                metrics.connectionRefused();
            } else {
                if (!trusted(peer.address)) ++perAddress[peer.address];
                ++open;
                metrics.connectionOpened();
            }
            peers.emplace(connection, std::move(peer));
            return;
        }
        const auto it = peers.find(connection);
        if (it == peers.end()) return;
        if (it->second.admitted) {
            const auto count = perAddress.find(it->second.address);
            if (count != perAddress.end() && --count->second <= 0) perAddress.erase(count);
            --open;
            metrics.connectionClosed();
        }
        peers.erase(it);
    }

    // Stops or restarts the clock of the request a connection is waiting for.
    void setReceiving(MHD_Connection* connection, bool receiving) {
        std::lock_guard lock(peersMutex);
        const auto it = peers.find(connection);
        if (it == peers.end()) return;
        it->second.receiving = receiving;
        it->second.deadline = Steady::now() + std::chrono::seconds(options.requestSeconds);
    }

    std::string peerAddress(MHD_Connection* connection) {
        std::lock_guard lock(peersMutex);
        const auto it = peers.find(connection);
        return it == peers.end() ? std::string() : it->second.address;
    }

    // A connection whose request has not come whole by its deadline is told so (408, over
    // plain HTTP; nothing has been written to it for this request yet) and shut, so that the
    // event loop closes it at once.
    void keepDeadlines() {
        static const std::string kTimeout = [] {
            const std::string body = R"({"error":"the request came too slowly"})";
            return "HTTP/1.1 408 Request Timeout\r\nConnection: close\r\nContent-Type: "
                   "application/json; charset=utf-8\r\nContent-Length: " +
                   std::to_string(body.size()) + "\r\n\r\n" + body;
        }();
        std::unique_lock keeper(keeperMutex);
        while (!keeperWake.wait_for(keeper, kDeadlineTick, [this] { return keeperStop; })) {
            const Steady::time_point now = Steady::now();
            std::unique_lock lock(peersMutex);
            for (auto& [connection, peer] : peers) {
                if (!peer.receiving || now < peer.deadline) continue;
                if (options.tlsCertFile.empty()) {
                    ::send(peer.fd, kTimeout.data(), kTimeout.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
                }
                ::shutdown(peer.fd, SHUT_RDWR);
                peer.receiving = false;
            }
            lock.unlock();
            sweepWaiting(now);
        }
    }

    // --- requests ----------------------------------------------------------------------------

    // The header lines of a request as they matter before its body is read; a refusal when
    // they break the rules.
    void readHeaders(MHD_Connection* connection, Exchange& ex) {
        struct Seen {
            Exchange& ex;
            int lines = 0;
            size_t bytes = 0;
            std::vector<std::string> lengths;
            bool chunked = false;
        } seen{ex, 0, 0, {}, false};
        MHD_get_connection_values(
            connection, MHD_HEADER_KIND,
            [](void* cls, MHD_ValueKind, const char* key, const char* value) {
                Seen& s = *static_cast<Seen*>(cls);
                ++s.lines;
                const std::string_view name = key;
                const std::string v = value ? value : "";
                s.bytes += name.size() + v.size() + 4;  // ": " and the line's end
                const auto is = [&](std::string_view other) {
                    return std::equal(name.begin(), name.end(), other.begin(), other.end(),
                                      [](char a, char b) { return std::tolower(a) == b; });
                };
                if (is("authorization") && s.ex.authorization.empty()) s.ex.authorization = v;
                if (is("x-forwarded-for")) {
                    s.ex.forwardedFor += (s.ex.forwardedFor.empty() ? "" : ", ") + v;
                }
                if (is("accept-language")) s.ex.acceptLanguage = v;
                if (is("accept-encoding")) s.ex.acceptEncoding = v;
                if (is("if-none-match")) s.ex.ifNoneMatch = v;
                if (is("content-length")) s.lengths.push_back(v);
                if (is("transfer-encoding")) s.chunked = true;
                return MHD_YES;
            },
            &seen);
        const bool bodied = ex.method == "PUT" || ex.method == "POST" || ex.method == "PATCH";
        const auto refuse = [&](int status, const std::string& text) {
            if (!ex.refusal) ex.refusal = status, ex.refusalText = text;
        };
        if (ex.target.size() > kMaxTargetBytes) refuse(414, "the request line is too long");
        if (seen.lines > options.maxHeaderLines) refuse(431, "too many header lines");
        if (ex.target.size() + seen.bytes > options.maxHeaderBytes) {
            refuse(431, "the headers are too large");
        }
        for (const std::string& length : seen.lengths) {
            if (length != seen.lengths.front()) refuse(400, "conflicting Content-Length headers");
        }
        if (bodied && seen.lengths.empty() && !seen.chunked) {
            refuse(411, "a body needs a Content-Length");
        }
        const size_t cap = bodyCap(ex);
        if (!seen.lengths.empty() &&
            (seen.lengths.front().size() > 9 || std::stoul("0" + seen.lengths.front()) > cap)) {
            refuse(413, tooLarge(cap));
        }
    }

    MHD_Result respond(MHD_Connection* connection, Exchange& ex) {
        Answer& answer = ex.answer;
        Body body = answer.shared ? answer.shared
                                  : std::make_shared<const std::string>(std::move(answer.body));
        auto* hold = new Body(body);
        MHD_Response* response = MHD_create_response_from_buffer_with_free_callback_cls(
            body->size(), const_cast<char*>(body->data()), freeBody, hold);
        bool typed = false;
        for (const auto& [name, value] : answer.headers) {
            typed = typed || name == "Content-Type";
            MHD_add_response_header(response, name.c_str(), value.c_str());
        }
        if (!typed) {
            MHD_add_response_header(response, "Content-Type", "application/json; charset=utf-8");
        }
        // a refusal before the body was read leaves the rest of the request unread
        if (ex.refusal) MHD_add_response_header(response, "Connection", "close");
        const MHD_Result queued = MHD_queue_response(connection, unsigned(answer.status), response);
        MHD_destroy_response(response);
        setReceiving(connection, false);
        record(ex);
        return queued;
    }

    void record(const Exchange& ex) {
        const std::string_view target = ex.target;
        const double seconds = std::chrono::duration<double>(Steady::now() - ex.start).count();
        metrics.request(Router::routeName(target.substr(0, target.find('?'))), ex.answer.status,
                        seconds);
        if (!options.log) return;
        char line[400];
        std::snprintf(line, sizeof line, "%s %s %d %.1f ms %s", logPath(ex.method).c_str(),
                      logPath(target).c_str(), ex.answer.status, seconds * 1000,
                      logPath(ex.clientAddress).c_str());
        options.log(line);
    }

    // The answer goes back to the connection unless the server gave up waiting for it.
    void work(MHD_Connection* connection, const std::shared_ptr<Exchange>& ex) {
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
        if (!pending.erase(ex.get())) return;
        ex->answer = std::move(answer);
        ex->answered = true;
        MHD_resume_connection(connection);
    }

    // Answers every read waiting under `key` with `answer`, under workMutex.
    void shareFailure(const std::string& key, const Answer& answer) {
        const auto it = turns.find(key);
        if (it == turns.end()) return;
        for (const Waiting& w : it->second.waiting) answerWaiting(w, answer);
        it->second.waiting.clear();
    }

    // Answers a read that waited for its turn, unless it has been answered already.
    void answerWaiting(const Waiting& w, const Answer& answer) {
        if (!pending.erase(w.exchange.get())) return;
        w.exchange->answer = answer;
        w.exchange->answered = true;
        MHD_resume_connection(w.connection);
    }

    MHD_Result request(MHD_Connection* connection, const char* method, const char* data,
                       size_t* size, void** context) {
        if (!*context) return MHD_NO;  // every request comes through uriLogged first
        Exchange& ex = *static_cast<ExchangeHolder*>(*context)->exchange;
        if (!ex.started) {
            ex.started = true;
            ex.method = method;
            ex.clientAddress = peerAddress(connection);
            readHeaders(connection, ex);
            if (!ex.refusal) return MHD_YES;
        }
        if (*size > 0) {
            if (const size_t cap = bodyCap(ex); ex.body.size() + *size > cap) {
                ex.refusal = 413, ex.refusalText = tooLarge(cap);
            } else if (!ex.refusal) {
                ex.body.append(data, *size);
            }
            *size = 0;
            return MHD_YES;
        }
        if (ex.refusal) {
            ex.answer = {ex.refusal, nlohmann::json{{"error", ex.refusalText}}.dump()};
            return respond(connection, ex);
        }
        if (!ex.dispatched) {
            {
                std::lock_guard lock(workMutex);
                if (stopping) {
                    ex.refusal = 503;
                    ex.answer = {503, R"({"error":"the server is stopping"})"};
                    return respond(connection, ex);
                }
                ex.dispatched = true;
                ++working;
                pending.emplace(&ex, connection);
            }
            setReceiving(connection, false);
            MHD_suspend_connection(connection);
            const std::shared_ptr<Exchange>& held =
                static_cast<ExchangeHolder*>(*context)->exchange;
            if (!readsWholeNode(ex)) {
                workers->submit([this, connection, held] { work(connection, held); });
            } else if (takesTurnNow(connection, held)) {
                wholeReaders->submit([this, connection, held] { work(connection, held); });
            }
            return MHD_YES;
        }
        return ex.answered ? respond(connection, ex) : MHD_YES;
    }

    // A whole-node read goes at once while its address has fewer than its share under way;
    // otherwise it waits for one of them to be sent.
    bool takesTurnNow(MHD_Connection* connection, const std::shared_ptr<Exchange>& ex) {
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
        const MHD_socket fd =
            MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD)->connect_fd;
        turn.waiting.push_back({connection, fd, ex, Steady::now()});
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
            if (!pending.contains(next.exchange.get())) continue;  // answered while it waited
            ++turn.going;
            next.exchange->hasTurn = true;
            wholeReaders->submit([this, next] { work(next.connection, next.exchange); });
            break;
        }
        if (turn.going <= 0 && turn.waiting.empty()) turns.erase(it);
    }

    // Reads that have waited a whole request timeout for a turn are told to come back later.
    // Those whose client has gone are let go at once: the library does not watch a suspended
    // connection, and a closed one would still count against its address's cap.
    void sweepWaiting(Steady::time_point now) {
        static const Answer kWaitedTooLong = {
            429,
            R"({"error":"too many reads of whole nodes from this address at once"})",
            {{"Retry-After", "1"}}};
        const auto longest = std::chrono::seconds(options.requestSeconds);
        std::lock_guard lock(workMutex);
        std::vector<pollfd> peers;
        for (auto& [key, turn] : turns) {
            if (turn.waiting.empty()) continue;  // most addresses: nothing to look at, no call
            peers.clear();
            for (const Waiting& w : turn.waiting) peers.push_back({w.fd, POLLRDHUP, 0});
            ::poll(peers.data(), peers.size(), 0);
            size_t i = 0;
            std::erase_if(turn.waiting, [&](const Waiting& w) {
                const bool gone = peers[i++].revents & (POLLRDHUP | POLLHUP | POLLERR);
                if (!gone && now - w.since < longest) return false;
                if (!gone) metrics.rateLimited("whole-read");
                answerWaiting(w, kWaitedTooLong);
                return true;
            });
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

    void completed(MHD_Connection* connection, void** context) {
        auto* holder = static_cast<ExchangeHolder*>(*context);
        *context = nullptr;
        if (!holder) return;
        if (holder->exchange->dispatched) {
            std::lock_guard lock(workMutex);
            --working;
            workDone.notify_all();
        }
        if (holder->exchange->hasTurn) turnDone(holder->exchange->turnKey);
        delete holder;
        setReceiving(connection, true);
    }

    // --- the daemon --------------------------------------------------------------------------

    bool listen(std::string& error) {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_NUMERICSERV | AI_PASSIVE;
        addrinfo* found = nullptr;
        const std::string service = std::to_string(options.port);
        if (::getaddrinfo(options.host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
            error = "cannot listen on " + options.host + ":" + service + ": unknown address";
            return false;
        }
        sockaddr_storage address{};
        std::memcpy(&address, found->ai_addr, found->ai_addrlen);
        ::freeaddrinfo(found);

        unsigned flags = MHD_USE_EPOLL_INTERNAL_THREAD | MHD_ALLOW_SUSPEND_RESUME | MHD_USE_ITC;
        if (address.ss_family == AF_INET6) flags |= MHD_USE_IPv6;
        const bool tls = !options.tlsCertFile.empty();
        if (tls) flags |= MHD_USE_TLS;
        // the library's own cap, shared out among its event loops, stands well above ours, so
        // that ours, which is counted, is the one that refuses
        const unsigned limit = 2 * unsigned(options.maxConnections) + 64;
        MHD_OptionItem items[] = {
            {MHD_OPTION_SOCK_ADDR, 0, &address},
            {MHD_OPTION_CONNECTION_LIMIT, limit, nullptr},
            {MHD_OPTION_THREAD_POOL_SIZE, kEventThreads, nullptr},
            {MHD_OPTION_CONNECTION_TIMEOUT, unsigned(options.idleSeconds), nullptr},
            {MHD_OPTION_CONNECTION_MEMORY_LIMIT, intptr_t(options.maxHeaderBytes + 16 * 1024),
             nullptr},
            {MHD_OPTION_LISTEN_BACKLOG_SIZE, SOMAXCONN, nullptr},
            {MHD_OPTION_URI_LOG_CALLBACK, intptr_t(&Impl::uriLogged), this},
            {MHD_OPTION_NOTIFY_COMPLETED, intptr_t(&Impl::onCompleted), this},
            {MHD_OPTION_NOTIFY_CONNECTION, intptr_t(&Impl::onConnection), this},
            {MHD_OPTION_UNESCAPE_CALLBACK, intptr_t(&Impl::keepEscaped), nullptr},
            {tls ? MHD_OPTION_HTTPS_MEM_CERT : MHD_OPTION_END, 0, tlsCert.data()},
            {tls ? MHD_OPTION_HTTPS_MEM_KEY : MHD_OPTION_END, 0, tlsKey.data()},
            {MHD_OPTION_END, 0, nullptr},
        };
        daemon = MHD_start_daemon(flags, 0, &Impl::onAccept, this, &Impl::onRequest, this,
                                  MHD_OPTION_ARRAY, items, MHD_OPTION_END);
        if (!daemon) {
            error = "cannot listen on " + options.host + ":" + service +
                    (tls ? " (or the certificate and key do not fit)" : "");
            return false;
        }
        port = MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT)->port;
        deadlineKeeper = std::thread([this] { keepDeadlines(); });
        return true;
    }

    bool loadTls(std::string& error) {
        if (options.tlsCertFile.empty() && options.tlsKeyFile.empty()) return true;
        if (options.tlsCertFile.empty() || options.tlsKeyFile.empty()) {
            error = "HTTPS needs both a certificate and a key";
            return false;
        }
        if (!checkPrivateFile(options.tlsKeyFile, error)) return false;
        const auto cert = readFile(options.tlsCertFile);
        const auto key = readFile(options.tlsKeyFile);
        if (!cert || !key) {
            error = "cannot read " + (cert ? options.tlsKeyFile : options.tlsCertFile);
            return false;
        }
        tlsCert = *cert;
        tlsKey = *key;
        return true;
    }

    void shutdown() {
        if (!daemon) return;
        // No new connections from here on. Not MHD_quiesce_daemon: with a pool of epoll loops
        // it races a loop taking the listening socket out of its own set, and the library
        // aborts the process ("Failed to remove listen FD from epoll set").
        closed.store(true, std::memory_order_release);
        {
            std::unique_lock lock(workMutex);
            stopping = true;
            workDone.wait_for(lock, kStopGrace, [this] { return working == 0; });
            // what the workers have not answered by now is answered for them
            for (auto& [ex, connection] : pending) {
                ex->answer = {503, R"({"error":"the server is stopping"})"};
                ex->answered = true;
                MHD_resume_connection(connection);
            }
            pending.clear();
            turns.clear();
        }
        MHD_stop_daemon(daemon);
        {
            std::lock_guard lock(keeperMutex);
            keeperStop = true;
        }
        keeperWake.notify_all();
        deadlineKeeper.join();
        workers.reset();  // what a worker still holds finishes; its answer goes nowhere
        wholeReaders.reset();
        router.reset();
        store.reset();  // the last queued writes are committed
    }

    // --- callbacks from the daemon -----------------------------------------------------------

    static MHD_Result onAccept(void* self, const sockaddr* addr, socklen_t) {
        return static_cast<Impl*>(self)->accept(addr);
    }
    static void onConnection(void* self, MHD_Connection* connection, void**,
                             MHD_ConnectionNotificationCode code) {
        static_cast<Impl*>(self)->connectionEvent(connection, code);
    }
    static void* uriLogged(void*, const char* uri, MHD_Connection*) {
        auto* holder = new ExchangeHolder;
        holder->exchange->target = uri;
        return holder;
    }
    static MHD_Result onRequest(void* self, MHD_Connection* connection, const char*,
                                const char* method, const char*, const char* data, size_t* size,
                                void** context) {
        return static_cast<Impl*>(self)->request(connection, method, data, size, context);
    }
    static void onCompleted(void* self, MHD_Connection* connection, void** context,
                            MHD_RequestTerminationCode) {
        static_cast<Impl*>(self)->completed(connection, context);
    }
    // Paths and queries reach the router percent-encoded, as they came.
    static size_t keepEscaped(void*, MHD_Connection*, char* text) { return std::strlen(text); }
};

std::unique_ptr<Server> Server::start(const ServerOptions& options, std::string& error) {
    if (!makePrivateDir(options.dataDir, error)) return nullptr;
    const std::optional<std::string> key =
        loadSigningKey(options.dataDir, options.secretFile, error);
    if (!key) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->options = options;
    if (!impl->loadTls(error)) return nullptr;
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
