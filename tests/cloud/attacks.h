// Hostile clients for the attack table and its full-scale figures: each runs from the
// loopback address 127.0.0.2 until told to stop.
#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "cloud/clock.h"
#include "cloud/jwt.h"
#include "tests/cloud/raw_client.h"

namespace cloudtest {

using namespace std::chrono_literals;
using Stop = std::atomic<bool>;
constexpr const char* kAttacker = "127.0.0.2";

// The key the attacked servers sign with (their --secret-file).
inline const std::string kAttackKey = "a signing key of the attack table, forty bytes";

inline std::string tokenNow(const std::string& uid) {
    return cloud::signIdToken(kAttackKey, uid, cloud::systemSeconds());
}

inline std::string scoreJson(const std::string& uid, int highscore) {
    return nlohmann::json{{"userID", uid},
                          {"username", "Player " + std::to_string(highscore)},
                          {"highscore", highscore},
                          {"postData", true}}
        .dump();
}

// `count` sockets that send the start of a request and then one more line each, without end.
inline void endlessHeaders(int port, const Stop& stop, int count = 4) {
    const std::string lines = [] {
        std::string text;
        while (text.size() < 64 * 1024) text += "X-Filler: " + std::string(90, 'f') + "\r\n";
        return text;
    }();
    std::vector<std::thread> sockets;
    for (int s = 0; s < count; ++s) {
        sockets.emplace_back([&] {
            while (!stop) {
                const int fd = connectFrom(port, kAttacker);
                if (fd < 0) continue;
                bool open = sendAll(fd, "GET /ff_highscore.json HTTP/1.1\r\n");
                while (open && !stop) open = sendAll(fd, lines);
                ::close(fd);
            }
        });
    }
    for (std::thread& t : sockets) t.join();
}

// One attacking socket, which waits a second before it comes back once the server has
// closed it: a retry as fast as the loop turns would be a connection flood, another attack.
struct Slot {
    int fd = -1;
    size_t sent = 0;
    std::chrono::steady_clock::time_point retryAt{};

    bool ready(int port) {
        if (fd >= 0) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now < retryAt) return false;
        fd = connectFrom(port, kAttacker);
        sent = 0;
        return fd >= 0;
    }
    void lost() {
        ::close(fd);
        fd = -1;
        retryAt = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    }
};

inline void pause(int ms) {
    pollfd none{-1, 0, 0};
    ::poll(&none, 1, ms);
}

// `count` sockets that each send `request` one byte every 100 ms, reconnecting when closed.
inline void trickle(int port, const Stop& stop, int count, const std::string& request) {
    std::vector<Slot> sockets(static_cast<size_t>(count), Slot{});
    while (!stop) {
        for (Slot& t : sockets) {
            if (!t.ready(port)) continue;
            const char c = request[t.sent % request.size()];
            if (::send(t.fd, &c, 1, MSG_NOSIGNAL | MSG_DONTWAIT) != 1) {
                t.lost();
            } else {
                ++t.sent;
            }
        }
        pause(100);
    }
    for (Slot& t : sockets) {
        if (t.fd >= 0) ::close(t.fd);
    }
}

// `count` connections that each ask once and then hold the connection open, asking again on a
// new one when the server closes it.
inline void idleKeepAlive(int port, const Stop& stop, int count) {
    const std::string request = "GET /ff_highscore/idle.json HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<Slot> sockets(static_cast<size_t>(count), Slot{});
    while (!stop) {
        for (Slot& s : sockets) {
            char buffer[4096];
            if (s.fd >= 0) {
                const ssize_t n = ::recv(s.fd, buffer, sizeof buffer, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) s.lost();
            } else if (s.ready(port)) {
                sendAll(s.fd, request);
            }
        }
        pause(50);
    }
    for (Slot& s : sockets) {
        if (s.fd >= 0) ::close(s.fd);
    }
}

// `readers` clients reading the whole leaderboard over and over, each slowly.
inline void wholeNodeReaders(int port, const Stop& stop, int readers) {
    const std::string request =
        "GET /ff_highscore.json?auth=" + tokenNow("reader") + " HTTP/1.1\r\nHost: x\r\n\r\n";
    std::vector<std::thread> threads;
    for (int r = 0; r < readers; ++r) {
        threads.emplace_back([&] {
            while (!stop) {
                const int fd = connectFrom(port, kAttacker);
                if (fd < 0) continue;
                const int small = 32 * 1024;
                ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                for (int round = 0; round < 3 && !stop && sendAll(fd, request); ++round) {
                    // a slow reader: 32 KiB every 5 ms, until the answer's closing brace
                    char buffer[32 * 1024];
                    for (ssize_t n; !stop && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) {
                        if (buffer[n - 1] == '}') break;
                        pause(5);
                    }
                }
                ::close(fd);
            }
        });
    }
    for (std::thread& t : threads) t.join();
}

// Players with scores, written as the game writes them by `clients` clients at once.
inline void seedPlayers(int port, int players, int clients = 8) {
    std::vector<std::thread> writers;
    for (int w = 0; w < clients; ++w) {
        writers.emplace_back([=] {
            httplib::Client http("127.0.0.1", port);
            http.set_keep_alive(true);
            http.set_tcp_nodelay(true);
            for (int p = w; p < players; p += clients) {
                const std::string uid = "player" + std::to_string(p);
                http.Put("/ff_highscore/" + uid + ".json?auth=" + tokenNow(uid), scoreJson(uid, p),
                         "application/json");
            }
        });
    }
    for (std::thread& t : writers) t.join();
}

// `perAddress` connections from each of `addresses` loopback addresses (127.0.1.1 on): each
// asks `request` once, then reads its answer at `bytesPerSecond` (0: as it comes, and then
// holds the connection idle), and connects again a second after the server closes it.
inline void holdFrom(int port, const Stop& stop, int addresses, int perAddress,
                     const std::string& request, int bytesPerSecond) {
    struct Held {
        std::string from;
        Slot slot;
    };
    std::vector<Held> held;
    for (int a = 0; a < addresses; ++a) {
        for (int i = 0; i < perAddress; ++i)
            held.push_back({"127.0.1." + std::to_string(a + 1), {}});
    }
    const size_t share = bytesPerSecond > 0 ? size_t(bytesPerSecond) / 10 : 64 * 1024;
    std::vector<char> buffer(share);
    while (!stop) {
        for (Held& h : held) {
            Slot& s = h.slot;
            if (s.fd >= 0) {
                const ssize_t n = ::recv(s.fd, buffer.data(), share, MSG_DONTWAIT);
                if (n == 0 || (n < 0 && errno != EAGAIN)) s.lost();
                continue;
            }
            if (std::chrono::steady_clock::now() < s.retryAt) continue;
            s.fd = connectFrom(port, h.from.c_str());
            if (s.fd < 0) {
                s.lost();
                continue;
            }
            const int small = 4096;  // so that a slow reader's answer waits in the server
            if (bytesPerSecond > 0) ::setsockopt(s.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
            if (!sendAll(s.fd, request)) s.lost();
        }
        pause(100);
    }
    for (Held& h : held) {
        if (h.slot.fd >= 0) ::close(h.slot.fd);
    }
}

inline const std::string kSlowBody =
    "PUT /ff_highscore/slow.json HTTP/1.1\r\nHost: x\r\nContent-Length: 9000\r\n\r\n" +
    std::string(9000, ' ');

}  // namespace cloudtest
