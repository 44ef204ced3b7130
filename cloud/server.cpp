#include "cloud/server.h"

#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <nlohmann/json.hpp>
#include <thread>

#include "cloud/private_file.h"
#include "cloud/router.h"
#include "cloud/signing_key.h"
#include "cloud/store.h"

namespace cloud {
namespace {

class HttpServer : public httplib::Server {
  public:
    // cpp-httplib listens with a backlog of 5; clients that connect at once need more room.
    void widenBacklog() { ::listen(svr_sock_, SOMAXCONN); }
};

using Steady = std::chrono::steady_clock;
thread_local Steady::time_point requestStart;

// The path of a request for the log: never its query (it holds the ID token), control
// characters shown as '?', cut at 200 bytes.
std::string logPath(const std::string& target) {
    std::string path = target.substr(0, std::min(target.find('?'), size_t(200)));
    for (char& c : path) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    }
    return path;
}

const char* errorText(int status) {
    switch (status) {
        case 404:
            return "no such endpoint";
        case 405:
            return "method not allowed";
        case 413:
            return "the body is over 16 KiB";
        case 414:
            return "the request line is too long";
        default:
            return status < 500 ? "bad request" : "internal error";
    }
}

ScoreService scoreService(const ServerOptions& options) {
    const std::filesystem::path data(options.dataDir);
    return {.verifier = {.program = options.verifier, .workDir = (data / "verifying").string()},
            .keptFolder = (data / "replays").string(),
            .log = options.log};
}

}  // namespace

struct Server::Impl {
    std::unique_ptr<Store> store;
    std::unique_ptr<Router> router;
    HttpServer http;
    std::thread thread;
    std::string host;
    int port = 0;
    std::once_flag stopped;

    void serve(const Request& request, httplib::Response& res) {
        Answer answer = router->handle(request);
        res.status = answer.status;
        res.body = std::move(answer.body);  // a whole node can be megabytes: no copy
        res.set_header("Content-Type", "application/json; charset=utf-8");
        for (const auto& [name, value] : answer.headers) res.set_header(name, value);
    }

    void configure(const ServerOptions& options) {
        const auto handle = [this](const httplib::Request& req, httplib::Response& res) {
            const std::string_view target = req.target;
            const size_t q = target.find('?');
            const std::string authorization = req.get_header_value("Authorization");
            const std::string forwardedFor = req.get_header_value("X-Forwarded-For");
            serve({.method = req.method,
                   .path = target.substr(0, q),
                   .query = q == target.npos ? std::string_view() : target.substr(q + 1),
                   .body = req.body,
                   .authorization = authorization,
                   .clientAddress = req.remote_addr,
                   .forwardedFor = forwardedFor},
                  res);
        };
        // every request reaches the router, which answers 404 and 405 itself
        http.Get(".*", handle);
        http.Post(".*", handle);
        http.Put(".*", handle);
        http.Patch(".*", handle);
        http.Delete(".*", handle);
        http.Options(".*", handle);
        // what cpp-httplib refuses by itself (a body over the limit, a broken request) gets
        // the same {"error": ...} body as everything else
        http.set_error_handler([](const httplib::Request&, httplib::Response& res) {
            if (res.body.empty()) {
                res.set_content(nlohmann::json{{"error", errorText(res.status)}}.dump(),
                                "application/json; charset=utf-8");
            }
        });
        http.set_payload_max_length(kMaxBodyBytes);
        http.set_tcp_nodelay(true);
        http.set_keep_alive_max_count(100000);
        http.set_keep_alive_timeout(1);  // an idle connection gives its thread back soon
        const size_t threads = size_t(std::max(1, options.threads));
        http.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
        if (options.log) {
            http.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
                requestStart = Steady::now();
                return httplib::Server::HandlerResponse::Unhandled;
            });
            http.set_logger([log = options.log](const httplib::Request& req,
                                                const httplib::Response& res) {
                const double ms =
                    requestStart == Steady::time_point()
                        ? 0.0
                        : std::chrono::duration<double, std::milli>(Steady::now() - requestStart)
                              .count();
                requestStart = {};
                char line[320];
                std::snprintf(line, sizeof line, "%s %s %d %.1f ms", logPath(req.method).c_str(),
                              logPath(req.target).c_str(), res.status, ms);
                log(line);
            });
        }
    }

    bool listen(const ServerOptions& options, std::string& error) {
        host = options.host;
        port = options.port == 0 ? http.bind_to_any_port(host)
                                 : (http.bind_to_port(host, options.port) ? options.port : -1);
        if (port <= 0) {
            error = "cannot listen on " + host + ":" + std::to_string(options.port);
            return false;
        }
        http.widenBacklog();
        thread = std::thread([this] { http.listen_after_bind(); });
        // stop() only stops a server that has begun accepting
        while (!http.is_running()) std::this_thread::yield();
        return true;
    }
};

std::unique_ptr<Server> Server::start(const ServerOptions& options, std::string& error) {
    if (!makePrivateDir(options.dataDir, error)) return nullptr;
    const std::optional<std::string> key =
        loadSigningKey(options.dataDir, options.secretFile, error);
    if (!key) return nullptr;

    auto impl = std::make_unique<Impl>();
    impl->store =
        options.openStore
            ? options.openStore(error)
            : openSqliteStore(
                  {.file = (std::filesystem::path(options.dataDir) / "cloud.db").string()}, error);
    if (!impl->store) return nullptr;
    impl->router = std::make_unique<Router>(
        *impl->store, *key, options.clock ? options.clock : Clock(systemSeconds), options.limits,
        options.trustedProxies, scoreService(options));
    impl->configure(options);
    if (!impl->listen(options, error)) return nullptr;
    return std::unique_ptr<Server>(new Server(std::move(impl)));
}

Server::Server(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

int Server::port() const {
    return impl_->port;
}

std::string Server::url() const {
    const bool v6 = impl_->host.find(':') != std::string::npos;
    const std::string host = v6 ? "[" + impl_->host + "]" : impl_->host;
    return "http://" + host + ":" + std::to_string(impl_->port) + "/";
}

void Server::stop() {
    std::call_once(impl_->stopped, [this] {
        impl_->http.stop();
        impl_->thread.join();  // the thread pool finishes the requests in flight first
        impl_->router.reset();
        impl_->store.reset();  // the last queued writes are committed
    });
}

Server::~Server() {
    stop();
}

}  // namespace cloud
