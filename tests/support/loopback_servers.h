// Loopback servers that tests start and stop: well-behaved, silent and resetting ones.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/http/curl_http_client.h"

// Servers on 127.0.0.1 that tests start and stop themselves, and a bounded wait for answers.
namespace eng::testing {

inline int listenOnLoopback(int* port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    *port = ntohs(address.sin_port);
    return fd;
}

// A loopback port where nothing listens, so connecting is refused.
inline int closedPort() {
    int port = 0;
    ::close(listenOnLoopback(&port));
    return port;
}

inline std::string loopbackUrl(int port) {
    return "http://127.0.0.1:" + std::to_string(port) + "/";
}

// A TCP server for the faults a proper HTTP server never makes. `Silent` accepts, reads and
// never answers; `ResetMidBody` answers the head of a 1000-byte body, a few bytes of it, then
// resets the connection.
class RawServer {
  public:
    enum class Behaviour { Silent, ResetMidBody };

    explicit RawServer(Behaviour behaviour) : behaviour_(behaviour) {
        listen_ = listenOnLoopback(&port_);
        if (::pipe2(wake_, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
        thread_ = std::thread([this] { serve(); });
    }
    ~RawServer() {
        const char stop = 1;
        (void)!::write(wake_[1], &stop, 1);
        thread_.join();
        for (int fd : held_) ::close(fd);
        ::close(listen_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::string url() const { return loopbackUrl(port_); }

  private:
    void serve() {
        for (;;) {
            pollfd fds[] = {{listen_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || fds[1].revents) return;
            const int client = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) continue;
            if (behaviour_ == Behaviour::Silent) {
                held_.push_back(client);  // open, unanswered, until the server stops
            } else {
                resetMidBody(client);
            }
        }
    }
    void resetMidBody(int client) {
        readHead(client);
        const std::string part =
            "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n"
            "{\"partial\": ";
        (void)!::write(client, part.data(), part.size());
        const linger reset{1, 0};  // closing with a zero linger sends a reset
        ::setsockopt(client, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(client);
    }
    static void readHead(int client) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            pollfd fd{client, POLLIN, 0};
            if (::poll(&fd, 1, 5000) <= 0) return;
            const ssize_t n = ::read(client, buffer, sizeof buffer);
            if (n <= 0) return;
            head.append(buffer, size_t(n));
        }
    }

    Behaviour behaviour_;
    int listen_ = -1;
    int port_ = 0;
    int wake_[2] = {-1, -1};
    std::vector<int> held_;
    std::thread thread_;
};

// A cpp-httplib server on a free loopback port, serving on its own thread from start() until
// it is destroyed. Routes are set on `routes` before start().
class HttpServer {
  public:
    httplib::Server routes;

    // Connections of a client that outlives the server would hold its stop for this long.
    HttpServer() { routes.set_keep_alive_timeout(1); }

    void start() {
        port_ = routes.bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind 127.0.0.1");
        thread_ = std::thread([this] { routes.listen_after_bind(); });
        // stop() only reaches a server that is already running
        while (!routes.is_running()) std::this_thread::yield();
    }
    ~HttpServer() {
        routes.stop();
        if (thread_.joinable()) thread_.join();
    }

    std::string url() const { return loopbackUrl(port_); }

  private:
    int port_ = 0;
    std::thread thread_;
};

// Polls until `done` holds, waiting for the network between polls; false when it still does
// not hold after about `maxSeconds`.
inline bool pumpUntil(CurlHttpClient& client, const std::function<bool()>& done,
                      double maxSeconds = 10) {
    constexpr double kStep = 0.02;
    for (int round = 0; round < int(maxSeconds / kStep) && !done(); ++round) {
        client.waitForActivity(kStep);
        client.poll();
    }
    return done();
}

}  // namespace eng::testing
